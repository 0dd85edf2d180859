#include "client/study/BoardMarkers.h"

namespace client::study {

namespace {

// No text: the button shows its style's picture, scaled with the board.
platform::gui::StyledButton* markerButton(QWidget* board, const char* style)
{
    auto* button = new platform::gui::StyledButton(board);
    button->setText("");
    button->setStyleLookup(style);
    button->setAlignScale(true);
    return button;
}

}  // namespace

void attachBoardMarkers(boardview::forplay::TvgWQBoard& board, QPointer<platform::gui::StyledButton>& cursor,
                        QPointer<platform::gui::StyledButton>& lastMove, bool cursorVisible)
{
    if (!cursor)
        cursor = markerButton(&board, "movecursor");
    cursor->setVisible(cursorVisible);
    board.SetIndicator(cursor, 9, 9);
    const platform::gui::RectF at = cursor->bounds();
    cursor->setBounds({at.left, at.top, at.left + 2, at.top + 2});

    if (!lastMove)
        lastMove = markerButton(&board, "activeindicator");
    board.SetActiveIndicator(lastMove, 9, 9);
    board.ShowIndicator(false);
}

}  // namespace client::study
