#pragma once
// Points and rectangles in device-independent pixels, as the drawing code of the board works with them,
// and the rounding the layout rules use.

#include <cmath>

namespace platform::gui {

struct PointF {
    float x = 0;
    float y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// A rectangle by its edges: left, top, right and bottom.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static RectF fromSize(float x, float y, float width, float height) { return {x, y, x + width, y + height}; }
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// To the nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
inline double roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

inline int roundToInt(double value)
{
    return static_cast<int>(roundHalfEven(value));
}

}  // namespace platform::gui
