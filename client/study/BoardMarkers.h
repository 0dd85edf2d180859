#pragma once
// The marker buttons the Go frames put over their board views: the move cursor and the last-move
// markers, looked up by style name in the style book.

#include <QWidget>

#include <string>

#include <QPointer>

#include "boardview/TvgWQBoard.h"
#include "platform/gui/StyledControls.h"

namespace client {

// A marker over board: no text, the look of style; alignScale lets it scale with the board.
inline platform::gui::StyledButton* makeMarkerButton(QWidget* board, const std::string& style, bool alignScale)
{
    auto* marker = new platform::gui::StyledButton(board);
    marker->setText("");
    marker->setStyleLookup(style);
    marker->setAlignScale(alignScale);
    return marker;
}

// Hands the move cursor to board on the centre point, shown and 2 x 2 until the pointer places it.
template <typename Board>
void placeMoveCursor(Board& board, platform::gui::StyledButton& cursor)
{
    cursor.setVisible(true);
    board.SetIndicator(&cursor, 9, 9);
    const platform::gui::RectF at = cursor.bounds();
    cursor.setBounds({at.left, at.top, at.left + 2, at.top + 2});
}

}  // namespace client

namespace client::study {

// Makes the markers of a play-variant board the first time and hands them to the board every time: the
// move cursor ("movecursor") two pixels square until the board places it, shown when cursorVisible; the
// last-move marker ("activeindicator") hidden.
void attachBoardMarkers(boardview::forplay::TvgWQBoard& board, QPointer<platform::gui::StyledButton>& cursor,
                        QPointer<platform::gui::StyledButton>& lastMove, bool cursorVisible);

}  // namespace client::study
