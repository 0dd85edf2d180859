#pragma once
// Layout arithmetic of the confirm panel (TTipFrame), kept apart from its widgets. The panel is designed
// at 788 x 565 with a 321 x 161 question box; the box grows with the panel up to 1.1 times its design
// size.

#include <QRectF>
#include <QSizeF>

namespace client::tiplayout {

inline constexpr double kDesignWidth = 788;
inline constexpr double kDesignHeight = 565;
inline constexpr double kBoxWidth = 321;
inline constexpr double kBoxHeight = 161;
inline constexpr double kMaxGrowth = 1.1;

// `lyt_showMessageResize`: the box size for a panel of the given size.
QSizeF boxSize(QSizeF panel);
// The box centred in the panel.
QRectF boxRect(QSizeF panel);

// The parts of the box, in the box's own coordinates (`Layout14Resize` and the scaled design places).
struct BoxParts {
    QRectF topBar;      // `Rectangle3` and the title area `Layout15` over it
    QRectF messageArea; // `Layout16` with `Rectangle4`
    QRectF bottomBar;   // `Rectangle5`
    QRectF sureButton;  // `img_sureBtn`
    QRectF cancelButton;// `img_cancelBtn`
};
BoxParts boxParts(QSizeF box);

// `Layout15Resize`: the title's font size for a title area of the given width.
double titleFontSize(double titleWidth);
// `Rectangle4Resize`: the message's font size for a message area of the given width.
double messageFontSize(double messageWidth);

}  // namespace client::tiplayout
