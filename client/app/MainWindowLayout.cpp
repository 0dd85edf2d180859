#include "client/app/MainWindowLayout.h"

namespace client::mainlayout {

QSizeF panelSize(QSizeF area)
{
    return {kPanelWidth * area.width() / kDesignWidth, kPanelHeight * area.height() / kDesignHeight};
}

QRectF waitingPanelRect(QSizeF area)
{
    const QSizeF size = panelSize(area);
    return {(area.width() - size.width()) / 2, (area.height() - size.height()) / 2, size.width(), size.height()};
}

QRectF downloadPanelRect(QSizeF area)
{
    const QSizeF size = panelSize(area);
    return {(area.width() - size.width()) / 2, area.height() / 4, size.width(), size.height()};
}

double waitingFontSize(double areaWidth)
{
    return kWaitingFontSize * areaWidth / kDesignWidth;
}

double downloadFontSize(double areaWidth)
{
    return kDownloadFontSize * areaWidth / kDesignWidth;
}

int nextProgressValue(int shown, int maximum)
{
    return maximum > shown ? shown + 1 : 0;
}

std::string basePathOf(const std::string& folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        return folder + "/";
    return folder;
}

}  // namespace client::mainlayout
