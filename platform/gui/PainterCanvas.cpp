/*
 * Implements Canvas by drawing onto a Bitmap with one QPainter per scene, begun in the constructor
 * and ended in the destructor. Scaled pictures, text pictures and composed tiles are looked up in
 * RenderCache::current() by a CacheKey and made on a miss. clear() only marks the bitmap. A
 * full-size opaque picture drawn next becomes the pending base, and later whole-pixel pictures and
 * texts over it are composed into disjoint cached tiles. settle() runs before every ordinary
 * drawing call and from the destructor, and lays down what is pending, so the result matches
 * drawing each call in turn.
 */
#include "platform/gui/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace platform::gui {

namespace {

// Gives a float's exact bit pattern as an integer, so sizes and opacities enter a key without
// rounding.
std::int64_t bitsOf(float value)
{
    return std::bit_cast<std::int32_t>(value);
}

// Computes the key's hash once and hands it back, so that on a miss the same hash can be passed to
// insert.
const Picture* findPicture(const CacheKey& key, std::uint64_t& hash)
{
    hash = key.hash();
    return RenderCache::current().find(key, hash);
}

// Argb is taken as a QRgb, with alpha in the top byte.
QColor colourOf(Argb argb)
{
    return QColor::fromRgba(argb);
}

QRectF toQt(const RectF& r)
{
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

QPointF toQt(PointF p)
{
    return QPointF(p.x, p.y);
}

// Replays the path's elements in order; a CurveTo carries two control points and then its end
// point.
QPainterPath toQt(const PathData& path)
{
    QPainterPath out;
    for (const auto& e : path.elements()) {
        switch (e.op) {
        case PathData::Op::MoveTo:
            out.moveTo(toQt(e.points[0]));
            break;
        case PathData::Op::LineTo:
            out.lineTo(toQt(e.points[0]));
            break;
        case PathData::Op::CurveTo:
            out.cubicTo(toQt(e.points[0]), toQt(e.points[1]), toQt(e.points[2]));
            break;
        }
    }
    return out;
}

int alignmentFlags(TextAlign horizontal, TextAlign vertical)
{
    // Indexed by TextAlign: leading, centre, trailing.
    constexpr int across[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    constexpr int down[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Example: centre across and trailing down give AlignHCenter | AlignBottom. Each value must
    // index 0 to 2.
    return across[static_cast<int>(horizontal)] | down[static_cast<int>(vertical)];
}

// The smallest rectangle that holds every pixel that is not fully transparent.
QRect opaqueBounds(const QImage& image)
{
    // Starts from an inverted rectangle. right stays -1 when no pixel has alpha, and the function
    // then returns an empty QRect.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reads each row as QRgb values, which matches the 32-bit ARGB pictures that textPicture
        // passes in.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                // Rows are scanned downward, so the last row with a visible pixel is simply the
                // current one.
                bottom = y;
            }
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool isWholePicture(const Bitmap& bitmap, const RectF& source)
{
    // The comparison is exact: only a source running from (0,0) to the bitmap's full size takes
    // the whole-pixel path.
    return source.left == 0 && source.top == 0 && source.right == static_cast<float>(bitmap.width()) &&
           source.bottom == static_cast<float>(bitmap.height());
}

}  // namespace

PainterCanvas::PainterCanvas(Bitmap& target) : target_(target)
{
    // An empty bitmap leaves the painter inactive, and every drawing call then does nothing.
    if (target_.isEmpty())
        return;
    painter_.begin(&target_.image());
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

PainterCanvas::~PainterCanvas()
{
    if (active()) {
        // Lays down whatever is still pending before ending, so a base and its tiles reach the
        // bitmap even when nothing was drawn after them.
        settle();
        painter_.end();
    }
}

void PainterCanvas::settle()
{
    // A pending base fills the whole bitmap in Source mode, which already replaces what the clear
    // would erase, so no clear is needed.
    if (pendingBase_) {
        layBase();
        return;
    }
    if (!clearPending_)
        return;
    clearPending_ = false;
    painter_.save();
    // Source mode writes the transparent pixels outright, whereas SourceOver would leave the
    // bitmap unchanged. save/restore puts mode and opacity back.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.setOpacity(1);
    painter_.fillRect(QRect(0, 0, target_.width(), target_.height()), Qt::transparent);
    painter_.restore();
}

void PainterCanvas::layBase()
{
    const QImage& base = pendingBase_->image();
    // Reset first: once this runs, the canvas draws normally again.
    pendingBase_ = nullptr;
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.setOpacity(1);
    // Between two consecutive tile edges the same tiles cover every scanline: one band, whose gaps are
    // copied as rectangles.
    std::vector<int> edges = {0, target_.height()};
    // Example: on a 30-row bitmap, tiles on rows 10–19 and 15–24 give edges 0, 10, 15, 20, 25, 30.
    // In band 10–15 only the first tile counts, so the base is copied to its left and right.
    for (const Tile& tile : tiles_) {
        edges.push_back(tile.place.top());
        edges.push_back(tile.place.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int, int>> covered;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band];
        const int bottom = edges[band + 1];
        covered.clear();
        for (const Tile& tile : tiles_)
            if (tile.place.top() <= top && tile.place.bottom() + 1 >= bottom)
                covered.emplace_back(tile.place.left(), tile.place.right() + 1);
        // The covered spans are sorted by left edge and walked from left to right, and each gap
        // before a span is copied. max keeps x from moving back inside an earlier span.
        std::sort(covered.begin(), covered.end());
        int x = 0;
        const auto copy = [&](int from, int to) {
            if (to > from)
                painter_.drawImage(QPoint(from, top), base, QRect(from, top, to - from, bottom - top));
        };
        for (const auto& [left, right] : covered) {
            copy(x, left);
            x = std::max(x, right);
        }
        copy(x, target_.width());
    }
    // drawOverBase never lets tiles overlap, so their order here does not matter. Each tile
    // already holds the base beneath it.
    for (const Tile& tile : tiles_)
        painter_.drawImage(tile.place.topLeft(), tile.image);
    // Returns to normal blending for the calls that follow the settle.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    tiles_.clear();
    rightmost_.clear();
}

bool PainterCanvas::drawOverBase(const Bitmap& bitmap, const QImage& picture, int left, int top)
{
    const int width = picture.width();
    const int height = picture.height();
    // Only a tile lying fully inside the bitmap can be laid from the base.
    if (left < 0 || top < 0 || left + width > target_.width() || top + height > target_.height())
        return false;
    // On each scanline, tiles must run left to right without overlapping. A picture starting left
    // of where an earlier tile ends on any of its rows is refused; the caller then settles and
    // draws it normally.
    for (int y = top; y < top + height; ++y)
        if (rightmost_[static_cast<std::size_t>(y)] > left)
            return false;
    const QImage& base = pendingBase_->image();
    // QImage::cacheKey changes whenever an image is modified, so this key names these exact pixels
    // of base and picture at this place and size.
    const CacheKey key{'C', {}, {}, {base.cacheKey(), bitmap.image().cacheKey(), left, top, width, height}};
    std::uint64_t hash = 0;
    const Picture* tile = findPicture(key, hash);
    if (!tile) {
        // The tile holds the base's pixels under the picture with the picture blended on top, and
        // is made once per key.
        QImage composed = base.copy(left, top, width, height);
        {
            QPainter p(&composed);
            p.drawImage(QPoint(0, 0), picture);
        }
        tile = &RenderCache::current().insert(key, hash, {std::move(composed), {}});
    }
    const QRect place(left, top, width, height);
    if (!tiles_.empty()) {
        const QRect& last = tiles_.back().place;
        // Stays true only while each new tile starts after the previous one in reading order (top
        // first, then left), which lets tileAt search by position.
        tilesInOrder_ = tilesInOrder_ && (top > last.top() || (top == last.top() && left > last.left()));
    }
    tiles_.push_back({place, tile->image});
    // rightmost_ was sized to the bitmap's height when the base was set. The bounds check above
    // keeps rows top to top+height inside it.
    std::fill(rightmost_.begin() + top, rightmost_.begin() + top + height, left + width);
    return true;
}

PainterCanvas::Tile* PainterCanvas::tileAt(int x, int y)
{
    const auto holds = [x, y](const Tile& tile) { return tile.place.contains(x, y); };
    // When tiles are out of order, every tile is tried.
    if (!tilesInOrder_) {
        auto it = std::find_if(tiles_.begin(), tiles_.end(), holds);
        return it == tiles_.end() ? nullptr : &*it;
    }
    // Tiles in reading order: the one holding the point is among the last few that start before it.
    auto it = std::upper_bound(tiles_.begin(), tiles_.end(), std::pair{y, x}, [](const std::pair<int, int>& point, const Tile& tile) {
        return point < std::pair{tile.place.top(), tile.place.left()};
    });
    // Looks back at most 64 tiles. A holding tile further back is not found, and callers then draw
    // the usual way.
    for (int looked = 0; it != tiles_.begin() && looked < 64; ++looked) {
        --it;
        if (holds(*it))
            return &*it;
    }
    return nullptr;
}

QPen PainterCanvas::pen() const
{
    QPen pen(colourOf(stroke.colour));
    pen.setWidthF(stroke.thickness);
    // With flat caps and miter joins, line ends stop at their points and corners stay sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush PainterCanvas::brush() const
{
    // Falls back to the solid colour when a bitmap fill has no usable bitmap.
    if (fill.kind == FillKind::Bitmap && fill.bitmap && !fill.bitmap->isEmpty())
        return QBrush(fill.bitmap->image());
    return QBrush(colourOf(fill.colour));
}

QFont PainterCanvas::qfont() const
{
    QFont f(QString::fromStdString(font.family));
    f.setBold(font.bold);
    // Sizes are pixels; Qt's point sizes are converted with the bitmap's resolution.
    const int dpi = target_.isEmpty() ? 96 : target_.image().logicalDpiY();
    // Example: size 16 at 96 dpi gives 16 × 72 / 96 = 12 points. The 0.1 floor keeps a zero size
    // valid, and max(1, dpi) avoids dividing by zero.
    f.setPointSizeF(std::max(0.1, static_cast<double>(font.size) * 72.0 / std::max(1, dpi)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void PainterCanvas::clear()
{
    // Only marks the clear, so a full-size picture drawn next can take its place without erasing
    // the bitmap first.
    if (active())
        clearPending_ = true;
}

void PainterCanvas::DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity)
{
    if (!active() || bitmap.isEmpty() || opacity <= 0)
        return;
    // Part of a picture is drawn directly, with Qt's own scaling, and no tiles are used.
    if (!isWholePicture(bitmap, source)) {
        settle();
        painter_.setOpacity(opacity);
        painter_.drawImage(toQt(target), bitmap.image(), toQt(source));
        return;
    }
    // A whole picture lands on whole pixels; a scaled copy is kept, so redrawing it is a plain copy.
    const int left = roundToInt(target.left);
    const int top = roundToInt(target.top);
    // Edges are rounded separately and width is their difference. Example: left 10.4 and right
    // 30.6 give 10 and 31, so width is 21.
    const int width = roundToInt(target.right) - left;
    const int height = roundToInt(target.bottom) - top;
    if (width <= 0 || height <= 0)
        return;
    const QImage* picture = &bitmap.image();
    // Scaled copies are cached per source image and size, converted to premultiplied ARGB32, and
    // reused for as long as the source image is unchanged.
    if (width != bitmap.width() || height != bitmap.height()) {
        const CacheKey key{'S', {}, {}, {bitmap.image().cacheKey(), width, height}};
        std::uint64_t hash = 0;
        const Picture* cached = findPicture(key, hash);
        if (!cached)
            cached = &RenderCache::current().insert(
                key, hash, {bitmap.image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                 {}});
        picture = &cached->image;
    }
    const bool coversAll = left == 0 && top == 0 && width == target_.width() && height == target_.height();
    // Only an unscaled, fully opaque picture that covers the whole cleared bitmap becomes the
    // base. Only a pointer to it is kept, so it must stay unchanged until the scene settles.
    if (clearPending_ && coversAll && opacity >= 1 && picture == &bitmap.image()) {
        // Drawing over a transparent bitmap is copying it. The copy waits: pictures drawn over it next
        // are laid down together with the part of it they cover, and it fills in the rest at the end.
        clearPending_ = false;
        pendingBase_ = &bitmap;
        rightmost_.assign(static_cast<std::size_t>(target_.height()), 0);
        tiles_.clear();
        return;
    }
    // If drawOverBase refuses the picture, the call falls through to settle, which lays the base
    // and its tiles down before this picture.
    if (pendingBase_ && opacity >= 1 && drawOverBase(bitmap, *picture, left, top))
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.drawImage(QPoint(left, top), *picture);
}

bool PainterCanvas::prepare(float opacity)
{
    if (!active())
        return false;
    // Every ordinary drawing settles first, so it lands over the base and tiles in call order.
    settle();
    painter_.setOpacity(opacity);
    return true;
}

bool PainterCanvas::prepareOutline(float opacity)
{
    if (!prepare(opacity))
        return false;
    painter_.setPen(pen());
    painter_.setBrush(Qt::NoBrush);
    return true;
}

void PainterCanvas::FillRect(const RectF& rect, float opacity)
{
    if (prepare(opacity))
        painter_.fillRect(toQt(rect), brush());
}

void PainterCanvas::DrawRect(const RectF& rect, float opacity)
{
    if (prepareOutline(opacity))
        painter_.drawRect(toQt(rect));
}

void PainterCanvas::DrawLine(PointF from, PointF to, float opacity)
{
    if (!prepareOutline(opacity))
        return;
    // Lines along the axes stay crisp; smoothing would spread them over two rows of pixels.
    const bool straight = from.x == to.x || from.y == to.y;
    painter_.setRenderHint(QPainter::Antialiasing, !straight);
    painter_.drawLine(toQt(from), toQt(to));
    // Restores the scene-wide setting made in the constructor.
    painter_.setRenderHint(QPainter::Antialiasing, true);
}

void PainterCanvas::DrawEllipse(const RectF& rect, float opacity)
{
    if (prepareOutline(opacity))
        painter_.drawEllipse(toQt(rect));
}

void PainterCanvas::FillEllipse(const RectF& rect, float opacity)
{
    if (!prepare(opacity))
        return;
    // With no pen, only the brush paints the ellipse, so it has no outline.
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush());
    painter_.drawEllipse(toQt(rect));
}

void PainterCanvas::DrawPath(const PathData& path, float opacity)
{
    // An empty path draws nothing and leaves pending work waiting.
    if (!path.empty() && prepare(opacity))
        painter_.strokePath(toQt(path), pen());
}

void PainterCanvas::FillPath(const PathData& path, float opacity)
{
    if (!path.empty() && prepare(opacity))
        painter_.fillPath(toQt(path), brush());
}

void PainterCanvas::FillText(const RectF& rect, const std::string& text, bool wordWrap, float opacity,
                             TextAlign horizontal, TextAlign vertical)
{
    // Sizes under half a pixel and invisible opacities draw nothing.
    if (!active() || text.empty() || font.size < 0.5f || opacity <= 0)
        return;
    const int flags = alignmentFlags(horizontal, vertical) | (wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine) |
                      Qt::TextDontClip;
    // The text is drawn once into a picture of its own; the picture is reused wherever the same text
    // lands at the same quarter-pixel offset.
    const double originX = std::floor(rect.left);
    const double originY = std::floor(rect.top);
    // Example: left 10.3 gives origin 10 and quarterX = lround(1.2) = 1. A width of 20.1 gives
    // boxWidth = 80 quarters.
    const int quarterX = static_cast<int>(std::lround((rect.left - originX) * 4));
    const int quarterY = static_cast<int>(std::lround((rect.top - originY) * 4));
    const int boxWidth = static_cast<int>(std::lround(rect.width() * 4));
    const int boxHeight = static_cast<int>(std::lround(rect.height() * 4));
    // The key leaves out the whole-pixel origin, so the same picture serves the same text at any
    // whole-pixel place with the same fraction.
    const CacheKey key{'T',
                 text,
                 font.family,
                 {bitsOf(font.size), font.bold ? 1 : 0, fill.colour, boxWidth, boxHeight, flags, quarterX, quarterY,
                  target_.image().dotsPerMeterY()}};
    // Text over tiles still waiting on the copied picture goes into them: each tile takes a picture of
    // itself with its part of the text, kept like the tile, so nothing is blended twice.
    if (pendingBase_ && mergeIntoTiles(key, opacity, static_cast<int>(originX), static_cast<int>(originY), flags, quarterX,
                                       quarterY, boxWidth, boxHeight))
        return;
    // When merging is refused, the base and tiles are laid down first and the text is then drawn
    // normally.
    settle();
    const Picture& cached = textPicture(key, flags, quarterX, quarterY, boxWidth, boxHeight);
    // A text with no visible pixel caches a null picture and draws nothing.
    if (cached.image.isNull())
        return;
    painter_.setOpacity(opacity);
    // offset gives where the cropped picture sits relative to the whole-pixel origin.
    painter_.drawImage(QPoint(static_cast<int>(originX) + cached.offset.x(), static_cast<int>(originY) + cached.offset.y()),
                       cached.image);
}

bool PainterCanvas::mergeIntoTiles(const CacheKey& key, float opacity, int originX, int originY, int flags, int quarterX,
                                   int quarterY, int boxWidth, int boxHeight)
{
    // Most texts lie inside the tile under the middle of their box: that tile with the text is looked up
    // by the text's own description, without the text's picture.
    Tile* middle = tileAt(originX + (quarterX + boxWidth / 2) / 4, originY + (quarterY + boxHeight / 2) / 4);
    if (!middle)
        return false;
    // The merged key extends the text's key with opacity, the tile's current image and the text's
    // offset in it. This kind is stored only after the text fit wholly inside the tile, so a hit
    // replaces the tile's image without drawing.
    CacheKey inside = key;
    inside.kind = 'M';
    inside.numbers[9] = bitsOf(opacity);
    inside.numbers[10] = middle->image.cacheKey();
    // Packs the x offset into the high 32 bits and y into the low 32 bits. Example: offset (3, 5)
    // gives 3 × 2^32 + 5.
    inside.numbers[11] = (static_cast<std::int64_t>(originX - middle->place.left()) << 32) + (originY - middle->place.top());
    std::uint64_t insideHash = 0;
    if (const Picture* both = findPicture(inside, insideHash)) {
        middle->image = both->image;
        return true;
    }

    const Picture& written = textPicture(key, flags, quarterX, quarterY, boxWidth, boxHeight);
    // A text with no visible pixel changes no tile, and it counts as done.
    if (written.image.isNull())
        return true;
    const QImage text = written.image;
    const QRect place = text.rect().translated(originX + written.offset.x(), originY + written.offset.y());
    const auto compose = [&](Tile& tile, const CacheKey& mergedKey, std::uint64_t hash) {
        // Works on a copy, so the cached picture the tile came from is left as it was.
        QImage composed = tile.image.copy();
        {
            QPainter p(&composed);
            p.setOpacity(opacity);
            p.drawImage(place.topLeft() - tile.place.topLeft(), text);
        }
        // The tile takes the stored image, so a later scene with the same tile and text finds it
        // under mergedKey.
        tile.image = RenderCache::current().insert(mergedKey, hash, {std::move(composed), {}}).image;
    };
    if (middle->place.contains(place)) {
        compose(*middle, inside, insideHash);
        return true;
    }
    // A text reaching over several tiles goes into each, when together they cover all of it.
    Tile* pieces[5] = {};
    int count = 0;
    std::int64_t covered = 0;
    const QPoint probes[5] = {place.center(), place.topLeft(), place.topRight(), place.bottomLeft(), place.bottomRight()};
    for (const QPoint& probe : probes) {
        Tile* tile = tileAt(probe.x(), probe.y());
        if (!tile)
            return false;
        // Several probes may fall in one tile; that tile is counted once.
        if (std::find(pieces, pieces + count, tile) != pieces + count)
            continue;
        pieces[count++] = tile;
        const QRect part = tile->place.intersected(place);
        covered += static_cast<std::int64_t>(part.width()) * part.height();
    }
    // Tiles are disjoint, so the summed overlaps equal the text's area only when the probed tiles
    // cover all of it. A text spread over more tiles than the probes reach fails here and is drawn
    // normally.
    if (covered != static_cast<std::int64_t>(place.width()) * place.height())
        return false;
    for (int i = 0; i < count; ++i) {
        Tile& tile = *pieces[i];
        const QPoint at = place.topLeft() - tile.place.topLeft();
        CacheKey part = key;
        part.kind = 'N';
        part.numbers[9] = bitsOf(opacity);
        part.numbers[10] = tile.image.cacheKey();
        part.numbers[11] = (static_cast<std::int64_t>(at.x()) << 32) + at.y();
        std::uint64_t hash = 0;
        // Each tile has its own part key, so its merged picture is reused independently of the
        // others.
        if (const Picture* both = findPicture(part, hash))
            tile.image = both->image;
        else
            compose(tile, part, hash);
    }
    return true;
}

const Picture& PainterCanvas::textPicture(const CacheKey& key, int flags, int quarterX, int quarterY, int boxWidth,
                                          int boxHeight)
{
    std::uint64_t hash = 0;
    const Picture* cached = findPicture(key, hash);
    if (!cached) {
        const QFont qf = qfont();
        const QString qtext = QString::fromUtf8(key.text.data(), static_cast<qsizetype>(key.text.size()));
        const QRectF box(quarterX / 4.0, quarterY / 4.0, boxWidth / 4.0, boxHeight / 4.0);
        const QFontMetricsF metrics(qf, &target_.image());
        // The area is the laid-out text's bounds united with the box, widened by two pixels on
        // each side so that pixels drawn beyond the metric bounds still fit. Coordinates are
        // relative to the whole-pixel origin.
        const QRect area = metrics.boundingRect(box, flags, qtext).united(box).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        // The picture takes the bitmap's resolution, so the point size from qfont gives the same
        // pixel size as on the bitmap.
        image.setDotsPerMeterX(target_.image().dotsPerMeterX());
        image.setDotsPerMeterY(target_.image().dotsPerMeterY());
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            p.setFont(qf);
            p.setPen(colourOf(fill.colour));
            p.drawText(box.translated(-area.left(), -area.top()), flags, qtext);
        }
        // Crops to the visible pixels while keeping their place. Example: an area from (-2, -3)
        // with used at (4, 5) gives offset (2, 2).
        const QRect used = opaqueBounds(image);
        Picture picture{used.isEmpty() ? QImage() : image.copy(used),
                        used.isEmpty() ? QPoint() : used.topLeft() + area.topLeft()};
        cached = &RenderCache::current().insert(key, hash, std::move(picture));
    }
    return *cached;
}

QFontMetricsF PainterCanvas::metrics() const
{
    // Without a bitmap, the metrics come from the default device.
    if (target_.isEmpty())
        return QFontMetricsF(qfont());
    return QFontMetricsF(qfont(), &target_.image());
}

float PainterCanvas::TextWidth(const std::string& text)
{
    const QFontMetricsF metrics = this->metrics();
    return static_cast<float>(metrics.horizontalAdvance(QString::fromStdString(text)));
}

float PainterCanvas::TextHeight(const std::string& text)
{
    const QFontMetricsF metrics = this->metrics();
    // A single line uses the font's line height; text with newlines is measured as laid out over
    // its lines.
    if (text.find('\n') == std::string::npos)
        return static_cast<float>(metrics.height());
    return static_cast<float>(metrics.boundingRect(QRectF(), Qt::AlignLeft, QString::fromStdString(text)).height());
}

std::unique_ptr<Canvas> beginScene(Bitmap& bitmap)
{
    // The caller ends the scene by destroying the returned canvas.
    return std::make_unique<PainterCanvas>(bitmap);
}

void clearRenderCache()
{
    RenderCache::current().clear();
}

}  // namespace platform::gui
