#pragma once
// What the board's core asks of the control it lives in: its three child layers, the controls it
// creates and finds by name, the host's buttons it places over the board, timers and a repaint. The
// board widget implements it with Qt widgets; tests use fakes.

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Control.h"
#include "platform/gui/Timer.h"

namespace boardview {

enum class BoardLayer { Graph, Drawing, Numeric };

class BoardControls {
public:
    virtual ~BoardControls() = default;

    // The view's current size in pixels.
    virtual float viewWidth() const = 0;
    virtual float viewHeight() const = 0;

    // A child layer that fills the view and lets the mouse through.
    virtual platform::gui::Control& layer(BoardLayer which) = 0;
    // A styled label on a layer; it lives until destroyControl or the view's end.
    virtual platform::gui::Control& createLabel(BoardLayer parent, const std::string& style) = 0;
    // A styled button owned by and placed on the view that keeps its proportion to the view's size.
    virtual platform::gui::Control& createOwnedButton(const std::string& style) = 0;
    virtual void destroyControl(platform::gui::Control& control) = 0;
    // A control the view owns, by name without regard to case; none when there is none.
    virtual platform::gui::Control* findOwnedControl(const std::string& name) = 0;
    // A child control of the view, by name; none when there is none.
    virtual platform::gui::Control* findChildControl(const std::string& name) = 0;
    // Places the host's button over the board; the host keeps owning it and gets it back when the view
    // ends. gone runs if the host destroys the button while the view lives.
    virtual void adoptHostButton(platform::gui::Button& button, std::function<void()> gone) = 0;
    // A disabled timer of the view.
    virtual std::unique_ptr<platform::gui::Timer> createTimer(int milliseconds, const char* operation) = 0;
    // Shows the composed picture anew.
    virtual void repaintBoard() = 0;
};

}  // namespace boardview
