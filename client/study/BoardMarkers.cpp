#include "client/study/BoardMarkers.h"

namespace client::study {

void attachBoardMarkers(boardview::forplay::TvgWQBoard& board, QPointer<platform::gui::StyledButton>& cursor,
                        QPointer<platform::gui::StyledButton>& lastMove, bool cursorVisible)
{
    if (!cursor)
        cursor = makeMarkerButton(&board, "movecursor", true);
    placeMoveCursor(board, *cursor);
    cursor->setVisible(cursorVisible);

    if (!lastMove)
        lastMove = makeMarkerButton(&board, "activeindicator", true);
    board.SetActiveIndicator(lastMove, 9, 9);
    board.ShowIndicator(false);
}

}  // namespace client::study
