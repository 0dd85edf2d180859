#include "client/browser/TSingleChapter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "client/services/CommonUtils.h"
#include "platform/gui/ErrorReport.h"

namespace client {
namespace {

constexpr float kInitialContentFontSize = 20;

QRectF toQRect(const platform::gui::RectF& rect)
{
    return QRectF(rect.left, rect.top, rect.width(), rect.height());
}

QFont fontOfSize(const QFont& base, float size)
{
    QFont font(base);
    font.setPixelSize(std::max(1, platform::gui::roundToInt(size)));
    return font;
}

}  // namespace

TSingleChapter::TSingleChapter(QWidget* parent, const platform::gui::Bitmap& backGroundBmp, std::uint32_t titleColor,
                               std::uint32_t contentColor, float titleScale, float contentOffset)
    : QWidget(parent),
      FBackground(backGroundBmp),
      FTitleColor(titleColor),
      FContentColor(contentColor),
      FContentOffset(contentOffset),
      FTitleScale(titleScale)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    FOpenTimer.setSingleShot(true);
    FOpenTimer.setInterval(kOpenDelayMilliseconds);
    QObject::connect(&FOpenTimer, &QTimer::timeout, this,
                     [this] { platform::gui::runGuarded("TSingleChapter.BackRectClick", [this] { SendOpen(); }); });
    LayoutParts();
}

TSingleChapter::~TSingleChapter() = default;

void TSingleChapter::SetTitle(const std::string& value)
{
    if (value == FTitle)
        return;
    FTitle = value;
    update();
}

void TSingleChapter::SetContent(const std::string& value)
{
    if (value == FContent)
        return;
    FContent = value;
    update();
}

void TSingleChapter::SetData(std::unique_ptr<TObject> value)
{
    FOpenTimer.stop();
    FData = std::move(value);
}

void TSingleChapter::ClearAll()
{
    FIsUsing = false;
    SetData(nullptr);
    DisSelected();
}

void TSingleChapter::DisSelected()
{
    if (!FIsSelected)
        return;
    FIsSelected = false;
    // A hidden tile is about to be placed again by its owner; an animation nobody sees would only move
    // it back to its old place afterwards.
    if (isVisible())
        ZoomOutControl(this);
    else
        ZoomResetControl(this);
}

void TSingleChapter::Recovery()
{
    if (!FIsSelected)
        return;
    FIsSelected = false;
    ZoomResetControl(this);
}

void TSingleChapter::SetDownloadStatus(TDownloadStatusEnum AStatus, const platform::gui::Bitmap* AStatusBmp)
{
    if (AStatus != TDownloadStatusEnum::deUnDownload && AStatus != TDownloadStatusEnum::deDownloaded)
        return;
    FBadgeVisible = true;
    AssignBitmap(AStatusBmp, FBadge);
    update();
}

void TSingleChapter::ModifyBackground(const platform::gui::Bitmap* bitmap, float titleHeightScale)
{
    if (bitmap == nullptr)
        return;
    FBackground = *bitmap;
    FTitleScale = titleHeightScale;
    LayoutParts();
    update();
}

void TSingleChapter::LayoutParts()
{
    FLayout = ChapterTileLayout::compute(static_cast<float>(width()), static_cast<float>(height()), FTitleScale,
                                         FContentOffset);
}

void TSingleChapter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
    FLaidOut = true;
}

void TSingleChapter::paintEvent(QPaintEvent*)
{
    platform::gui::runGuarded("TSingleChapter.Paint", [this] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!FBackground.isEmpty())
            painter.drawImage(rect(), FBackground.image());

        painter.setPen(QColor::fromRgba(FTitleColor));
        // A title too long for its place beside the badge is written smaller rather than cut.
        const QString title = QString::fromStdString(FTitle);
        QFont titleFont = fontOfSize(font(), FLayout.titleFontSize);
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
        const double room = FLayout.titleText.width();
        if (titleWidth > room && room > 0)
            titleFont.setPixelSize(std::max(1, static_cast<int>(titleFont.pixelSize() * room / titleWidth)));
        painter.setFont(titleFont);
        painter.drawText(toQRect(FLayout.titleText), Qt::AlignHCenter | Qt::AlignBottom, title);

        painter.setPen(QColor::fromRgba(FContentColor));
        painter.setFont(fontOfSize(font(), FLaidOut ? FLayout.contentFontSize : kInitialContentFontSize));
        painter.drawText(toQRect(FLayout.content), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(FContent));

        if (FBadgeVisible && !FBadge.isEmpty())
            painter.drawImage(toQRect(FLayout.badge), FBadge.image());
    });
}

void TSingleChapter::mousePressEvent(QMouseEvent* event)
{
    FPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TSingleChapter::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    event->accept();
    if (click)
        platform::gui::runGuarded("TSingleChapter.BackRectClick", [this] { BackRectClick(); });
}

void TSingleChapter::BackRectClick()
{
    // One "open" per click sequence: a click while the last one's "open" is pending adds nothing.
    if (FOpenTimer.isActive())
        return;
    if (!FIsSelected) {
        FIsSelected = true;
        ZoomInControl(this);
        raise();
        SendOut(this, "select");
    }
    FOpenTimer.start();
}

void TSingleChapter::SendOpen()
{
    // The tile may have been emptied or refilled meanwhile; that drops the timer, so Data is the
    // chapter that was clicked.
    if (FData)
        SendOut(FData.get(), "open");
}

void TSingleChapter::SendOut(TObject* sender, const std::string& msg)
{
    const TNotifyClick handler = OnSendOut;
    if (!handler)
        return;
    std::string text = msg;
    handler(sender, text);
}

}  // namespace client
