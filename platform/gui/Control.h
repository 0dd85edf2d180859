#pragma once
// Controls as the board and the screens drive them: a named, styled rectangle that can be placed,
// shown, hidden and raised, and a button whose click and mouse hooks are plain callables. The Qt
// widgets of StyledControls.h implement these; tests can use simple fakes.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/Geometry.h"

namespace platform::gui {

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// Keys and mouse buttons held with a mouse event. On a press the pressed button is included; on a
// release the released button is not.
enum ShiftState : std::uint8_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
};
using ShiftStates = std::uint8_t;

class Control {
public:
    virtual ~Control() = default;

    virtual std::string name() const = 0;
    virtual void setName(const std::string& name) = 0;
    // Position and size in the parent, in pixels.
    virtual RectF bounds() const = 0;
    virtual void setBounds(const RectF& bounds) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Puts the control above its siblings.
    virtual void bringToFront() = 0;
    // Whether the control takes mouse events; one that does not lets them through to what lies below.
    virtual bool hitTest() const = 0;
    virtual void setHitTest(bool takesMouse) = 0;
    virtual void repaint() = 0;

    // Gives the control the look of the named style; a style the style book lacks shows nothing.
    virtual std::string styleLookup() const = 0;
    virtual void setStyleLookup(const std::string& style) = 0;
    // The element of the applied style with that name (a text element such as "showText"), or none.
    virtual Control* findStyleResource(const std::string& name) = 0;

    // The text a text element shows.
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

class Button : public Control {
public:
    using MouseHook = std::function<void(MouseButton button, ShiftStates shift, PointF position)>;

    // Run in this order for one click: mouse-down on the press, mouse-up, then click on the release.
    std::function<void()> onClick;
    MouseHook onMouseDown;
    MouseHook onMouseUp;
};

}  // namespace platform::gui
