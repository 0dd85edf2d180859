#pragma once
// The one confirm panel of the program. The program makes it after the main window and keeps it for
// the run; screens that ask a question place it in a layer of their own (TTipFrame::placeIn).

namespace client {

class TTipFrame;

// The program's panel, or nullptr while there is none (tests may make their own). Main thread only.
TTipFrame* SharedTipFrame();
// Set by the program; nullptr when the panel goes.
void SetSharedTipFrame(TTipFrame* frame);

}  // namespace client
