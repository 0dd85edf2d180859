#pragma once
// The markers the Go frames hand their play-variant board: the move cursor (style "movecursor") and the
// last-move marker (style "activeindicator"), children of the board so that they go with it.

#include <QPointer>

#include "boardview/TvgWQBoard.h"
#include "platform/gui/StyledControls.h"

namespace client::study {

// Makes the markers the first time and hands them to the board every time: the cursor two pixels
// square until the board places it, shown when cursorVisible; the last-move marker hidden.
void attachBoardMarkers(boardview::forplay::TvgWQBoard& board, QPointer<platform::gui::StyledButton>& cursor,
                        QPointer<platform::gui::StyledButton>& lastMove, bool cursorVisible);

}  // namespace client::study
