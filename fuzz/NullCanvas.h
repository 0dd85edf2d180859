#pragma once
// A canvas that draws nothing and traps when a stone, mark, letter or number would land outside a view
// of at most 400 by 400 pixels and its margin; teaching drawings go where their points say.

#include <string>

#include "platform/gui/Canvas.h"

namespace fuzzsupport {

using platform::gui::Bitmap;
using platform::gui::Canvas;
using platform::gui::PathData;
using platform::gui::PointF;
using platform::gui::RectF;
using platform::gui::TextAlign;

class NullCanvas final : public Canvas {
public:
    void clear() override {}
    void DrawBitmap(const Bitmap&, const RectF&, const RectF& target, float) override { check(target); }
    void FillRect(const RectF& rect, float) override { check(rect); }
    void DrawRect(const RectF&, float) override {}
    void DrawLine(PointF, PointF, float) override {}
    void DrawEllipse(const RectF&, float) override {}
    void FillEllipse(const RectF& rect, float) override { check(rect); }
    void DrawPath(const PathData&, float) override {}
    void FillPath(const PathData&, float) override {}
    void FillText(const RectF& rect, const std::string&, bool, float, TextAlign, TextAlign) override { check(rect); }
    float TextWidth(const std::string& text) override { return font.size * 0.6f * static_cast<float>(text.size()); }
    float TextHeight(const std::string&) override { return font.size * 1.2f; }

private:
    // Stones, marks, letters and numbers lie on the view or in the margin around it; teaching drawings
    // go where their points say.
    static void check(const RectF& rect)
    {
        if (!(rect.left >= -64 && rect.top >= -64 && rect.right <= 400 && rect.bottom <= 400))
            __builtin_trap();
    }
};

}  // namespace fuzzsupport
