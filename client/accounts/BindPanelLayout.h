#pragma once
// Layout arithmetic of the binding suggestion panel (TUserBindFrame), designed at 782 x 518: the board
// and the QR panel shrink with a smaller frame and never grow beyond their design sizes.

#include <QRectF>
#include <QSizeF>

namespace client::bindlayout {

inline constexpr double kDesignWidth = 782;
inline constexpr double kDesignHeight = 518;
inline constexpr double kBoardWidth = 675;
inline constexpr double kBoardHeight = 443;
inline constexpr double kQRSide = 400;

// `Rectangle1Resize`: lyt_bindBoard's size for a frame of the given size.
QSizeF boardSize(QSizeF frame);
// `Rectangle1Resize`: lyt_qr's size for a frame of the given size.
QSizeF qrSize(QSizeF frame);
// A rectangle of the given size centred in the frame.
QRectF centred(QSizeF frame, QSizeF size);
// `lyt_bindBoardResize`: the font size of the board's texts for a board of the given width.
double boardFontSize(double boardWidth);

}  // namespace client::bindlayout
