/*
 * Converts a Qt mouse event into the modifier-and-button set, the pressed button and the float
 * position used by Control.h's handlers.
 */
#pragma once
// Qt mouse events in the terms of Control.h.

#include <QMouseEvent>

#include "platform/gui/Control.h"

namespace platform::gui {

inline ShiftStates shiftStateOf(const QMouseEvent& event)
{
    // Combines the modifier keys with every button held during the event, not only the one that
    // caused it.
    ShiftStates state = 0;
    const Qt::KeyboardModifiers keys = event.modifiers();
    if (keys & Qt::ShiftModifier)
        state |= ssShift;
    if (keys & Qt::ControlModifier)
        state |= ssCtrl;
    if (keys & Qt::AltModifier)
        state |= ssAlt;
    const Qt::MouseButtons held = event.buttons();
    if (held & Qt::LeftButton)
        state |= ssLeft;
    if (held & Qt::RightButton)
        state |= ssRight;
    if (held & Qt::MiddleButton)
        state |= ssMiddle;
    return state;
}

inline MouseButton mouseButtonOf(const QMouseEvent& event)
{
    // Looks only at the button that caused the event. Any other button, and no button at all as on
    // a move, counts as left.
    switch (event.button()) {
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Left;
    }
}

inline PointF positionOf(const QMouseEvent& event)
{
    // The position is relative to the receiving widget, narrowed to float.
    const QPointF p = event.position();
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace platform::gui
