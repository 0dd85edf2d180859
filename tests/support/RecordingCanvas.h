#pragma once
// A canvas that writes down every drawing call with the stroke, fill and font in force, and passes the
// call on to another canvas when it has one (so a test can check both the calls and the pixels).

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

namespace testsupport {

struct DrawCommand {
    enum class Kind { Clear, DrawBitmap, FillRect, DrawRect, DrawLine, DrawEllipse, FillEllipse, DrawPath, FillPath, FillText };
    Kind kind = Kind::Clear;
    // The bitmap the scene draws on.
    const platform::gui::Bitmap* target = nullptr;
    // DrawBitmap: the picture drawn and its source rectangle.
    const platform::gui::Bitmap* bitmap = nullptr;
    platform::gui::RectF source;
    // The rectangle of rectangles, ellipses, bitmaps and text.
    platform::gui::RectF rect;
    platform::gui::PointF from;
    platform::gui::PointF to;
    platform::gui::PathData path;
    std::string text;
    bool wordWrap = false;
    platform::gui::TextAlign horizontal = platform::gui::TextAlign::Leading;
    platform::gui::TextAlign vertical = platform::gui::TextAlign::Leading;
    float opacity = 1;
    platform::gui::Stroke stroke;
    platform::gui::Fill fill;
    platform::gui::Font font;
};

using DrawLog = std::vector<DrawCommand>;

class RecordingCanvas final : public platform::gui::Canvas {
public:
    RecordingCanvas(DrawLog& log, const platform::gui::Bitmap* target, std::unique_ptr<platform::gui::Canvas> forward = {});

    void clear() override;
    void DrawBitmap(const platform::gui::Bitmap& bitmap, const platform::gui::RectF& source,
                    const platform::gui::RectF& target, float opacity) override;
    void FillRect(const platform::gui::RectF& rect, float opacity) override;
    void DrawRect(const platform::gui::RectF& rect, float opacity) override;
    void DrawLine(platform::gui::PointF from, platform::gui::PointF to, float opacity) override;
    void DrawEllipse(const platform::gui::RectF& rect, float opacity) override;
    void FillEllipse(const platform::gui::RectF& rect, float opacity) override;
    void DrawPath(const platform::gui::PathData& path, float opacity) override;
    void FillPath(const platform::gui::PathData& path, float opacity) override;
    void FillText(const platform::gui::RectF& rect, const std::string& text, bool wordWrap, float opacity,
                  platform::gui::TextAlign horizontal, platform::gui::TextAlign vertical) override;
    // Without a canvas to pass on to: 0.6 and 1.2 font sizes per character.
    float TextWidth(const std::string& text) override;
    float TextHeight(const std::string& text) override;

private:
    DrawCommand& record(DrawCommand::Kind kind, float opacity);
    void pass();

    DrawLog& log_;
    const platform::gui::Bitmap* target_;
    std::unique_ptr<platform::gui::Canvas> forward_;
};

// The commands of one kind.
std::vector<DrawCommand> commandsOf(const DrawLog& log, DrawCommand::Kind kind);
// The texts written, in order.
std::vector<std::string> textsOf(const DrawLog& log);

}  // namespace testsupport
