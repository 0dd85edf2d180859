#include "client/study/SeekBar.h"

#include <algorithm>
#include <cmath>

namespace client::study {

namespace {

using platform::gui::RectF;

}  // namespace

bool SeekBar::setMax(int max)
{
    if (max == Fmax)
        return false;
    // A range of 0 or less (an unknown length) would divide by zero or turn the scale round.
    Fmax = max > 0 ? max : 100;
    return true;
}

bool SeekBar::setValue(int value)
{
    if (NowStartPull || value == Fvalue)
        return false;
    Fvalue = value;
    return true;
}

void SeekBar::Clear()
{
    Fmax = 1200;
    Fvalue = 0;
}

void SeekBar::setSize(float width, float height)
{
    width_ = std::max(0.0f, width);
    height_ = std::max(0.0f, height);
}

double SeekBar::knobOffset() const
{
    return static_cast<double>(Fvalue) / Fmax * 318.0 * scale();
}

int SeekBar::valueAt(float x) const
{
    const double s = scale();
    if (x < 17 * s)
        return 0;
    if (x > width_ - 17 * s)
        return Fmax;
    const double span = 318 * s;
    if (span <= 0)
        return 0;
    const double v = platform::gui::roundHalfEven((x - 17 * s) / span * Fmax);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(Fmax)));
}

bool SeekBar::onKnob(float x) const
{
    const double k = knobOffset();
    const double s = scale();
    return k + 5 * s < x && x < k + 29 * s;
}

std::optional<int> SeekBar::mouseDown(float x)
{
    if (onKnob(x)) {
        NowStartPull = true;
        return std::nullopt;
    }
    Fvalue = valueAt(x);
    return Fvalue;
}

void SeekBar::mouseMove(float x)
{
    if (NowStartPull)
        Fvalue = valueAt(x);
    else
        NowMouseIn = onKnob(x);
}

std::optional<int> SeekBar::mouseUp()
{
    if (!NowStartPull)
        return std::nullopt;
    NowStartPull = false;
    return Fvalue;
}

std::optional<int> SeekBar::mouseLeave()
{
    NowMouseIn = false;
    return mouseUp();
}

SeekBarLayout SeekBar::layout() const
{
    const float s = scale();
    SeekBarLayout out;
    const float trackTop = height_ - 24 * s;
    out.track = RectF::fromSize(0, trackTop, width_, 24 * s);

    const float knobSide = (NowStartPull ? 28 : 24) * s;
    const float knobX = std::max(5 * s, std::min(static_cast<float>(knobOffset()) + 5 * s, width_ - 29 * s));
    out.knob = RectF::fromSize(knobX, trackTop + (NowStartPull ? -2 * s : 0), knobSide, knobSide);

    // Nothing is played yet at a position before the start (a clock set back past 0) either.
    const float playedWidth = Fvalue <= 0 ? 0 : std::clamp(knobX + 12 * s, 0.0f, 342 * s);
    out.played = RectF::fromSize(5 * s, trackTop + 4 * s, playedWidth, 16 * s);

    out.bubbleVisible = NowStartPull || NowMouseIn;
    out.bubble = RectF::fromSize(knobX - 8 * s, height_ - 54 * s, 40 * s, 30 * s);
    out.text = RectF::fromSize(out.bubble.left, out.bubble.top, 40 * s, 24 * s);
    out.fontSize = std::max(8.0f, 14 * s);
    // A position past the end of the range (a clock a little ahead of the rounded length) shows 100%.
    const double percent = std::trunc(static_cast<double>(Fvalue) / Fmax * 100.0);
    out.percent = std::to_string(static_cast<int>(std::clamp(percent, 0.0, 100.0))) + "%";
    return out;
}

}  // namespace client::study
