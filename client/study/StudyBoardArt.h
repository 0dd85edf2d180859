#pragma once
// The study board's background, in design units of its 900 x 700 frame: the board area with the frame
// drawn around it, and the panel drawn behind the buttons. The screen places its controls on these and
// make_artwork paints the picture from them, so the frame and the panel stay apart at every size.

#include <QRectF>

namespace client::studyboard {

// `Layout2`.
inline constexpr QRectF kBoardArea(80, 40, 625, 625);
// The board's frame: its rim and, a little wider, its shadow (the frame's outer edge).
inline constexpr double kBoardRimMargin = 5;
inline constexpr QRectF kBoardFrame = kBoardArea.adjusted(-8, -8, 8, 11);
// The panel behind the stone selector, the check box and the four buttons.
inline constexpr QRectF kButtonPanel(716, 52, 150, 590);
inline constexpr double kButtonPanelRadius = 12;

}  // namespace client::studyboard
