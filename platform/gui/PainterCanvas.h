#pragma once
// The canvas on a bitmap, drawn with QPainter. Scaled pictures and written texts are kept in a
// per-thread cache (RenderCache.h). A picture that covers the cleared bitmap waits: pictures and texts
// laid over it next are cached together with the part of it below them as tiles, and at the end the
// tiles and the rest of the picture are copied in, so a board that redraws the same stones and numbers
// copies each pixel once and blends nothing. What it draws is the same as drawing each call in turn.

#include <QFontMetricsF>
#include <QPainter>

#include <memory>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/RenderCache.h"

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
    // Readies a drawing at opacity: false when the scene draws nothing.
    bool prepare(float opacity);
    // The same for an outline in the stroke, without fill.
    bool prepareOutline(float opacity);
    // Carries out what is still pending: a clear(), or the copy of a picture drawn over the cleared
    // bitmap.
    void settle();
    // Copies the pending picture wherever no picture was laid over it.
    void layBase();
    // Draws picture (bitmap, scaled) with its corner at (left, top) over the pending picture: the part of
    // the pending picture below it is taken into one cached tile with it, laid down with the rest. False
    // when the place is outside the bitmap or overlaps a tile already laid on some scanline.
    bool drawOverBase(const Bitmap& bitmap, const QImage& picture, int left, int top);
    struct Tile {
        QRect place;
        QImage image;
    };
    // The waiting tile that holds the pixel, or none.
    Tile* tileAt(int x, int y);
    // Writes a text into the waiting tiles under it; false when they do not cover all of it.
    bool mergeIntoTiles(const CacheKey& key, float opacity, int originX, int originY, int flags, int quarterX, int quarterY,
                        int boxWidth, int boxHeight);
    // The picture of a text as FillText writes it: cached, made on the first use.
    const Picture& textPicture(const CacheKey& key, int flags, int quarterX, int quarterY, int boxWidth, int boxHeight);
    QPen pen() const;
    QBrush brush() const;
    QFont qfont() const;
    QFontMetricsF metrics() const;

    Bitmap& target_;
    QPainter painter_;
    bool clearPending_ = false;
    const Bitmap* pendingBase_ = nullptr;
    // Pictures laid over the pending picture, waiting with it: where each goes and its pixels (the
    // pending picture below it already in them). Per scanline, where the rightmost of them ends.
    std::vector<Tile> tiles_;
    bool tilesInOrder_ = true;
    std::vector<int> rightmost_;
};

// Begins a scene on bitmap.
std::unique_ptr<Canvas> beginScene(Bitmap& bitmap);

// Empties the calling thread's cache of scaled pictures and written texts.
void clearRenderCache();

}  // namespace platform::gui
