#include "client/accounts/BindPanelLayout.h"

#include <algorithm>

namespace client::bindlayout {

QSizeF boardSize(QSizeF frame)
{
    const double kw = frame.width() / kDesignWidth;
    const double kh = frame.height() / kDesignHeight;
    return {std::min(kBoardWidth * kw, kBoardWidth), std::min(kBoardHeight * kh, kBoardHeight)};
}

QSizeF qrSize(QSizeF frame)
{
    const double kw = frame.width() / kDesignWidth;
    const double kh = frame.height() / kDesignHeight;
    return {std::min(kQRSide * kw, kQRSide), std::min(kQRSide * kh, kQRSide)};
}

QRectF centred(QSizeF frame, QSizeF size)
{
    return {(frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2, size.width(), size.height()};
}

double boardFontSize(double boardWidth)
{
    return 18 * boardWidth / kBoardWidth;
}

}  // namespace client::bindlayout
