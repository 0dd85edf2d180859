#include "tests/support/RecordingCanvas.h"

namespace testsupport {

using namespace platform::gui;

RecordingCanvas::RecordingCanvas(DrawLog& log, const Bitmap* target, std::unique_ptr<Canvas> forward)
    : log_(log), target_(target), forward_(std::move(forward))
{
}

DrawCommand& RecordingCanvas::record(DrawCommand::Kind kind, float opacity)
{
    DrawCommand& c = log_.emplace_back();
    c.kind = kind;
    c.target = target_;
    c.opacity = opacity;
    c.stroke = stroke;
    c.fill = fill;
    c.font = font;
    pass();
    return c;
}

void RecordingCanvas::pass()
{
    if (!forward_)
        return;
    forward_->stroke = stroke;
    forward_->fill = fill;
    forward_->font = font;
}

void RecordingCanvas::clear()
{
    record(DrawCommand::Kind::Clear, 1);
    if (forward_)
        forward_->clear();
}

void RecordingCanvas::DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity)
{
    DrawCommand& c = record(DrawCommand::Kind::DrawBitmap, opacity);
    c.bitmap = &bitmap;
    c.source = source;
    c.rect = target;
    if (forward_)
        forward_->DrawBitmap(bitmap, source, target, opacity);
}

void RecordingCanvas::FillRect(const RectF& rect, float opacity)
{
    record(DrawCommand::Kind::FillRect, opacity).rect = rect;
    if (forward_)
        forward_->FillRect(rect, opacity);
}

void RecordingCanvas::DrawRect(const RectF& rect, float opacity)
{
    record(DrawCommand::Kind::DrawRect, opacity).rect = rect;
    if (forward_)
        forward_->DrawRect(rect, opacity);
}

void RecordingCanvas::DrawLine(PointF from, PointF to, float opacity)
{
    DrawCommand& c = record(DrawCommand::Kind::DrawLine, opacity);
    c.from = from;
    c.to = to;
    if (forward_)
        forward_->DrawLine(from, to, opacity);
}

void RecordingCanvas::DrawEllipse(const RectF& rect, float opacity)
{
    record(DrawCommand::Kind::DrawEllipse, opacity).rect = rect;
    if (forward_)
        forward_->DrawEllipse(rect, opacity);
}

void RecordingCanvas::FillEllipse(const RectF& rect, float opacity)
{
    record(DrawCommand::Kind::FillEllipse, opacity).rect = rect;
    if (forward_)
        forward_->FillEllipse(rect, opacity);
}

void RecordingCanvas::DrawPath(const PathData& path, float opacity)
{
    record(DrawCommand::Kind::DrawPath, opacity).path = path;
    if (forward_)
        forward_->DrawPath(path, opacity);
}

void RecordingCanvas::FillPath(const PathData& path, float opacity)
{
    record(DrawCommand::Kind::FillPath, opacity).path = path;
    if (forward_)
        forward_->FillPath(path, opacity);
}

void RecordingCanvas::FillText(const RectF& rect, const std::string& text, bool wordWrap, float opacity,
                               TextAlign horizontal, TextAlign vertical)
{
    DrawCommand& c = record(DrawCommand::Kind::FillText, opacity);
    c.rect = rect;
    c.text = text;
    c.wordWrap = wordWrap;
    c.horizontal = horizontal;
    c.vertical = vertical;
    if (forward_)
        forward_->FillText(rect, text, wordWrap, opacity, horizontal, vertical);
}

float RecordingCanvas::TextWidth(const std::string& text)
{
    pass();
    return forward_ ? forward_->TextWidth(text) : font.size * 0.6f * static_cast<float>(text.size());
}

float RecordingCanvas::TextHeight(const std::string& text)
{
    pass();
    return forward_ ? forward_->TextHeight(text) : font.size * 1.2f;
}

std::vector<DrawCommand> commandsOf(const DrawLog& log, DrawCommand::Kind kind)
{
    std::vector<DrawCommand> out;
    for (const DrawCommand& c : log)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

std::vector<std::string> textsOf(const DrawLog& log)
{
    std::vector<std::string> out;
    for (const DrawCommand& c : log)
        if (c.kind == DrawCommand::Kind::FillText)
            out.push_back(c.text);
    return out;
}

}  // namespace testsupport
