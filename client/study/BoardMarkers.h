#pragma once
// The marker buttons the Go frames put over their board views: the move cursor and the last-move
// markers, looked up by style name in the style book.

#include <QWidget>

#include <string>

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
