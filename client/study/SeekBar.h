#pragma once
// The state and arithmetic of a lesson's seek bar, without a widget: the range and position, where the
// track, played part, knob, bubble and percentage lie for a bar of a given size, and what the pointer
// does on the track. Measures follow a design width of 352 pixels, scaled by width / 352.

#include <optional>
#include <string>

#include "platform/gui/Geometry.h"

namespace client::study {

// Where the parts of the bar lie, in the bar's pixels.
struct SeekBarLayout {
    platform::gui::RectF track;   // the groove along the bottom; it takes the pointer
    platform::gui::RectF played;  // from the left end to the knob; empty at position 0 or less
    platform::gui::RectF knob;
    platform::gui::RectF bubble;  // over the knob, while it is dragged or the pointer rests on it
    bool bubbleVisible = false;
    platform::gui::RectF text;  // the percentage, in the bubble's body
    float fontSize = 8;
    std::string percent;  // "37%"
};

class SeekBar {
public:
    static constexpr float kDesignWidth = 352;

    int max() const { return Fmax; }
    // A range of 0 or less counts as 100. Returns whether anything changed.
    bool setMax(int max);
    int value() const { return Fvalue; }
    // Ignored while the knob is dragged (the knob follows the pointer, not the lesson). Returns whether
    // anything changed.
    bool setValue(int value);
    // Range 1200, position 0.
    void Clear();

    bool dragging() const { return NowStartPull; }
    bool hovering() const { return NowMouseIn; }

    void setSize(float width, float height);
    float width() const { return width_; }
    float height() const { return height_; }

    // The position a pointer at x on the track stands for: 0 near the left end, max near the right.
    int valueAt(float x) const;
    // Whether a pointer at x is on the knob.
    bool onKnob(float x) const;

    // The pointer on the track. A result is the position to report to the owner.
    std::optional<int> mouseDown(float x);
    void mouseMove(float x);
    std::optional<int> mouseUp();
    std::optional<int> mouseLeave();

    SeekBarLayout layout() const;

private:
    float scale() const { return width_ / kDesignWidth; }
    double knobOffset() const;

    int Fmax = 60;
    int Fvalue = 0;
    bool NowStartPull = false;
    bool NowMouseIn = false;
    float width_ = kDesignWidth;
    float height_ = 24;
};

}  // namespace client::study
