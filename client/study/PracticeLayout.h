#pragma once
// The arithmetic of the practice screen (TlylFrame), kept apart from its widgets: where each control
// sits at a frame size, where the board view goes for a problem's stone box, how far a long comment
// shrinks, and the sizes of the choice panel, the hand panel and the feedback picture.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "records/TSteps.h"

namespace client::practice {

inline constexpr double kDesignWidth = 1100;
inline constexpr double kDesignHeight = 817;

// `LayoutFrame`: the places of the controls for a frame of the given size, and the font sizes that go
// with them (pixels).
struct FramePlaces {
    QRectF board;          // `Layout2`
    QRectF title;          // `Layout3`
    QRectF comment;        // `Layout4`
    QRectF previous;       // `Layout5`
    QRectF next;           // `Layout6`
    QRectF again;          // `Layout7`
    QRectF answer;         // `Layout8`
    QRectF back;           // `Layout9`
    QRectF counter;        // `Layout10`
    QRectF study;          // `Layout11`
    QRectF feedback;       // `donghuaLayout`, square
    QRectF mascot;         // `Image11`
    QRectF titleText;      // `Text1` in `Layout3`: the part the mascot leaves free
    QRectF studyLayer;     // `yanjiuLayout`, centred
    double titleFontSize = 0;
    double commentFontSize = 0;
    double counterFontSize = 0;
};
FramePlaces framePlaces(QSizeF frame);

// The study board's layer: 900 x 700 scaled by the frame's width / 1000 when width / height is at most
// 9 / 7, else by its height / 750, centred in the frame.
QRectF studyLayerRect(QSizeF frame);

// `ZoomToStones`: where the board view goes inside the board area (`Rectangle1`, which fills
// `Layout2`) and where `Layout2` itself then stands.
struct BoardZoom {
    QRectF board;      // in the area's coordinates
    QPointF areaAt;    // `Layout2`'s position in the frame
};
// area: `Layout2`'s laid-out rectangle; origin: its position as the last layout set it. Boards of up to
// 13 lines, and problems whose widened stone box spans 19 or more lines either way, fill the centred
// d x d square (d the area's smaller side); otherwise the view zooms onto the box widened by three
// lines on each side (at least six lines across) with its far edges kept inside the square, and an
// area that is not square is re-centred. A record without moves (a box of -1) shows the whole board.
BoardZoom zoomToStones(const QRectF& area, QPointF origin, int boardSize, const records::BoundingBox& stones);

// `ShowContentText`: the font size at which a text that measures textWidth at baseSize fills about
// three lines of a control lineWidth wide: baseSize when it takes three lines or fewer. A control
// without width keeps baseSize.
double contentFontSize(double baseSize, double textWidth, double lineWidth);

// The choice panel (design 479 x 304) in a board area: scaled by the smaller of width / 650 and
// height / 750, centred at the top. optionFontSize is the option texts' size.
struct ChoicePanelPlace {
    QRectF panel;
    double scale = 0;
    double optionFontSize = 0;
};
ChoicePanelPlace choicePanelPlace(QSizeF area);
// Option i (1 to 4) and the tick or cross in panel coordinates at the given scale.
QRectF choiceOptionRect(int option, double scale);
QRectF choiceMarkRect(const QRectF& option, double scale);

// The hand panel under the buttons "try again" and "show the answer": as wide as the two together,
// 374 x 163 in shape; its resting y is below "show the answer".
struct HandPanelPlace {
    QRectF panel;     // at its resting place
    double startY = 0;
};
HandPanelPlace handPanelPlace(const QRectF& again, const QRectF& answer, double frameHeight);
// The hand panel's buttons in panel coordinates. The close button overhangs the panel's top right
// corner; outline is the panel and the close button together.
struct HandPanelParts {
    QRectF previous;
    QRectF next;
    QRectF close;
    QRectF outline;
};
HandPanelParts handPanelParts(QSizeF panel);

// The feedback picture in its layer: four fifths of the layer's width with the picture's shape, or the
// layer's full height when that is too tall; centred. Empty for a picture without size.
QRectF feedbackPictureRect(QSizeF layer, QSizeF picture);

}  // namespace client::practice
