#pragma once
// The canvas on a bitmap, drawn with QPainter. Scaled pictures and written texts are kept in a
// per-thread cache, so a board that redraws the same stones and numbers only copies pixels.

#include <QFontMetricsF>
#include <QPainter>

#include <memory>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

namespace platform::gui {

class PainterCanvas final : public Canvas {
public:
    // Begins a scene on target; the scene ends when the canvas is destroyed. target outlives the canvas.
    explicit PainterCanvas(Bitmap& target);
    ~PainterCanvas() override;

    void clear() override;
    void DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity) override;
    void FillRect(const RectF& rect, float opacity) override;
    void DrawRect(const RectF& rect, float opacity) override;
    void DrawLine(PointF from, PointF to, float opacity) override;
    void DrawEllipse(const RectF& rect, float opacity) override;
    void FillEllipse(const RectF& rect, float opacity) override;
    void DrawPath(const PathData& path, float opacity) override;
    void FillPath(const PathData& path, float opacity) override;
    void FillText(const RectF& rect, const std::string& text, bool wordWrap, float opacity, TextAlign horizontal,
                  TextAlign vertical) override;
    float TextWidth(const std::string& text) override;
    float TextHeight(const std::string& text) override;

private:
    bool active() const { return painter_.isActive(); }
    // Carries out a clear() that is still pending, unless the next drawing covers everything anyway.
    void settle();
    QPen pen() const;
    QBrush brush() const;
    QFont qfont() const;
    QFontMetricsF metrics() const;

    Bitmap& target_;
    QPainter painter_;
    bool clearPending_ = false;
};

// Begins a scene on bitmap.
std::unique_ptr<Canvas> beginScene(Bitmap& bitmap);

// Empties the calling thread's cache of scaled pictures and written texts.
void clearRenderCache();

}  // namespace platform::gui
