#pragma once
// Drawing into an off-screen bitmap within one scene: bitmaps, rectangles, lines, ellipses, paths and
// aligned text, with the stroke, fill and font the caller sets first. Colours are ARGB (FF0000FF is
// opaque blue); opacities are fractions of 1 applied on top of the colour's own alpha. Bitmaps drawn in
// a scene stay unchanged until the scene ends: a canvas may finish drawing them late.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Geometry.h"

namespace platform::gui {

class Bitmap;

using Argb = std::uint32_t;

// The family used where a caller leaves the font family as it is: the interface font, which also
// holds the Chinese characters.
inline const char* const kDefaultFontFamily = "WenQuanYi Micro Hei";

struct Stroke {
    Argb colour = 0xFF000000;
    float thickness = 1;
};

enum class FillKind : std::uint8_t { Solid, Bitmap };

struct Fill {
    FillKind kind = FillKind::Solid;
    Argb colour = 0xFF000000;
    // With FillKind::Bitmap: the picture, repeated from the scene's origin. Not owned.
    const Bitmap* bitmap = nullptr;
};

struct Font {
    std::string family = kDefaultFontFamily;
    // Height of the em square in pixels.
    float size = 12;
    bool bold = false;
};

enum class TextAlign : std::uint8_t { Leading, Center, Trailing };

// Outline of a figure: moves, straight lines and cubic curves.
class PathData {
public:
    enum class Op : std::uint8_t { MoveTo, LineTo, CurveTo };
    struct Element {
        Op op;
        // MoveTo and LineTo use points[0]; CurveTo goes to points[2] with control points 0 and 1.
        PointF points[3];
        friend bool operator==(const Element&, const Element&) = default;
    };

    void MoveTo(PointF p) { elements_.push_back({Op::MoveTo, {p, {}, {}}}); }
    void LineTo(PointF p) { elements_.push_back({Op::LineTo, {p, {}, {}}}); }
    void CurveTo(PointF control1, PointF control2, PointF end) { elements_.push_back({Op::CurveTo, {control1, control2, end}}); }
    bool empty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }

private:
    std::vector<Element> elements_;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    Stroke stroke;
    Fill fill;
    Font font;

    // Makes the whole bitmap transparent.
    virtual void clear() = 0;
    // Draws the source rectangle of bitmap scaled into target.
    virtual void DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity) = 0;
    virtual void FillRect(const RectF& rect, float opacity) = 0;
    virtual void DrawRect(const RectF& rect, float opacity) = 0;
    virtual void DrawLine(PointF from, PointF to, float opacity) = 0;
    // The ellipse inscribed in rect.
    virtual void DrawEllipse(const RectF& rect, float opacity) = 0;
    virtual void FillEllipse(const RectF& rect, float opacity) = 0;
    virtual void DrawPath(const PathData& path, float opacity) = 0;
    // Fills the figures of path, each closed.
    virtual void FillPath(const PathData& path, float opacity) = 0;
    // Writes UTF-8 text aligned in rect with the fill colour; text that does not fit is not clipped.
    virtual void FillText(const RectF& rect, const std::string& text, bool wordWrap, float opacity,
                          TextAlign horizontal, TextAlign vertical) = 0;
    virtual float TextWidth(const std::string& text) = 0;
    virtual float TextHeight(const std::string& text) = 0;
};

}  // namespace platform::gui
