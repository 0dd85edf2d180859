#pragma once
// Esc closes the dialog panel the student sees in front (the chapter detail box, the practice's hand
// panel, a QR panel, ...), as its close cross would. Each screen names its panels here; the main window
// passes Esc on, so the one rule decides which panel is in front wherever the focus is.

#include <functional>

class QWidget;

namespace client {

// Registers panel with the action of its close cross. The registration lives as long as the panel.
void CloseOnEscape(QWidget* panel, std::function<void()> close);

// Runs the close action of the registered panel in front within window: a panel counts while it is
// visible and the window shows a part of it, not covered by another screen; of panels inside one
// another, the innermost. False when no panel counts.
bool PressEscape(QWidget* window);

}  // namespace client
