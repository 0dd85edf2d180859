#include "platform/gui/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <charconv>
#include <cmath>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform::gui {

namespace {

// A ready picture: pixels and where they go relative to the whole pixel at or before the place asked for.
struct Picture {
    QImage image;
    QPoint offset;
};

// Least recently used pictures, bounded by their pixel bytes.
class RenderCache {
public:
    const Picture* find(const std::string& key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    const Picture& insert(std::string key, Picture picture)
    {
        bytes_ += static_cast<std::size_t>(picture.image.sizeInBytes());
        order_.emplace_front(std::move(key), std::move(picture));
        index_[order_.front().first] = order_.begin();
        while (bytes_ > kBudget && order_.size() > 1) {
            auto& last = order_.back();
            bytes_ -= static_cast<std::size_t>(last.second.image.sizeInBytes());
            index_.erase(last.first);
            order_.pop_back();
        }
        return order_.front().second;
    }

    void clear()
    {
        index_.clear();
        order_.clear();
        bytes_ = 0;
    }

private:
    static constexpr std::size_t kBudget = std::size_t{64} << 20;
    std::list<std::pair<std::string, Picture>> order_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Picture>>::iterator> index_;
    std::size_t bytes_ = 0;
};

RenderCache& renderCache()
{
    thread_local RenderCache cache;
    return cache;
}

class KeyBuilder {
public:
    explicit KeyBuilder(char kind) { key_.push_back(kind); }
    KeyBuilder& add(const std::string& text) { return add(std::string_view(text)); }
    KeyBuilder& add(const char* text) { return add(std::string_view(text)); }
    KeyBuilder& add(std::string_view text)
    {
        key_.append(text);
        key_.push_back('\x1f');
        return *this;
    }
    template <typename Number>
    KeyBuilder& add(Number value)
    {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        key_.append(buffer, result.ptr);
        key_.push_back('\x1f');
        return *this;
    }
    std::string take() { return std::move(key_); }

private:
    std::string key_;
};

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
    int flags = 0;
    switch (horizontal) {
    case TextAlign::Leading:
        flags |= Qt::AlignLeft;
        break;
    case TextAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case TextAlign::Trailing:
        flags |= Qt::AlignRight;
        break;
    }
    switch (vertical) {
    case TextAlign::Leading:
        flags |= Qt::AlignTop;
        break;
    case TextAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case TextAlign::Trailing:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags;
}

// The smallest rectangle that holds every pixel that is not fully transparent.
QRect opaqueBounds(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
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
    return source.left == 0 && source.top == 0 && source.right == static_cast<float>(bitmap.width()) &&
           source.bottom == static_cast<float>(bitmap.height());
}

}  // namespace

PainterCanvas::PainterCanvas(Bitmap& target) : target_(target)
{
    if (target_.isEmpty())
        return;
    painter_.begin(&target_.image());
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

PainterCanvas::~PainterCanvas()
{
    if (active()) {
        settle();
        painter_.end();
    }
}

void PainterCanvas::settle()
{
    if (!clearPending_)
        return;
    clearPending_ = false;
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.setOpacity(1);
    painter_.fillRect(QRect(0, 0, target_.width(), target_.height()), Qt::transparent);
    painter_.restore();
}

QPen PainterCanvas::pen() const
{
    QPen pen(colourOf(stroke.colour));
    pen.setWidthF(stroke.thickness);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush PainterCanvas::brush() const
{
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
    f.setPointSizeF(std::max(0.1, static_cast<double>(font.size) * 72.0 / std::max(1, dpi)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void PainterCanvas::clear()
{
    if (active())
        clearPending_ = true;
}

void PainterCanvas::DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity)
{
    if (!active() || bitmap.isEmpty() || opacity <= 0)
        return;
    if (!isWholePicture(bitmap, source)) {
        settle();
        painter_.setOpacity(opacity);
        painter_.drawImage(toQt(target), bitmap.image(), toQt(source));
        return;
    }
    // A whole picture lands on whole pixels; a scaled copy is kept, so redrawing it is a plain copy.
    const int left = roundToInt(target.left);
    const int top = roundToInt(target.top);
    const int width = roundToInt(target.right) - left;
    const int height = roundToInt(target.bottom) - top;
    if (width <= 0 || height <= 0)
        return;
    const QImage* picture = &bitmap.image();
    if (width != bitmap.width() || height != bitmap.height()) {
        std::string key = KeyBuilder('S').add(bitmap.image().cacheKey()).add(width).add(height).take();
        const Picture* cached = renderCache().find(key);
        if (!cached)
            cached = &renderCache().insert(
                std::move(key), {bitmap.image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                 {}});
        picture = &cached->image;
    }
    const bool coversAll = left == 0 && top == 0 && width == target_.width() && height == target_.height();
    if (clearPending_ && coversAll && opacity >= 1) {
        // Drawing over a transparent bitmap is the same as copying.
        clearPending_ = false;
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.setOpacity(1);
        painter_.drawImage(QPoint(0, 0), *picture);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    settle();
    painter_.setOpacity(opacity);
    painter_.drawImage(QPoint(left, top), *picture);
}

void PainterCanvas::FillRect(const RectF& rect, float opacity)
{
    if (!active())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.fillRect(toQt(rect), brush());
}

void PainterCanvas::DrawRect(const RectF& rect, float opacity)
{
    if (!active())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.setPen(pen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(toQt(rect));
}

void PainterCanvas::DrawLine(PointF from, PointF to, float opacity)
{
    if (!active())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.setPen(pen());
    // Lines along the axes stay crisp; smoothing would spread them over two rows of pixels.
    const bool straight = from.x == to.x || from.y == to.y;
    painter_.setRenderHint(QPainter::Antialiasing, !straight);
    painter_.drawLine(toQt(from), toQt(to));
    painter_.setRenderHint(QPainter::Antialiasing, true);
}

void PainterCanvas::DrawEllipse(const RectF& rect, float opacity)
{
    if (!active())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.setPen(pen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawEllipse(toQt(rect));
}

void PainterCanvas::FillEllipse(const RectF& rect, float opacity)
{
    if (!active())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush());
    painter_.drawEllipse(toQt(rect));
}

void PainterCanvas::DrawPath(const PathData& path, float opacity)
{
    if (!active() || path.empty())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.strokePath(toQt(path), pen());
}

void PainterCanvas::FillPath(const PathData& path, float opacity)
{
    if (!active() || path.empty())
        return;
    settle();
    painter_.setOpacity(opacity);
    painter_.fillPath(toQt(path), brush());
}

void PainterCanvas::FillText(const RectF& rect, const std::string& text, bool wordWrap, float opacity,
                             TextAlign horizontal, TextAlign vertical)
{
    if (!active() || text.empty() || font.size < 0.5f || opacity <= 0)
        return;
    settle();
    const int flags = alignmentFlags(horizontal, vertical) | (wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine) |
                      Qt::TextDontClip;
    // The text is drawn once into a picture of its own; the picture is reused wherever the same text
    // lands at the same quarter-pixel offset.
    const double originX = std::floor(rect.left);
    const double originY = std::floor(rect.top);
    const int quarterX = static_cast<int>(std::lround((rect.left - originX) * 4));
    const int quarterY = static_cast<int>(std::lround((rect.top - originY) * 4));
    const int boxWidth = static_cast<int>(std::lround(rect.width() * 4));
    const int boxHeight = static_cast<int>(std::lround(rect.height() * 4));
    std::string key = KeyBuilder('T')
                          .add(text)
                          .add(font.family)
                          .add(font.size)
                          .add(font.bold ? 1 : 0)
                          .add(fill.colour)
                          .add(boxWidth)
                          .add(boxHeight)
                          .add(flags)
                          .add(quarterX)
                          .add(quarterY)
                          .add(target_.image().dotsPerMeterY())
                          .take();
    const Picture* cached = renderCache().find(key);
    if (!cached) {
        const QFont qf = qfont();
        const QString qtext = QString::fromStdString(text);
        const QRectF box(quarterX / 4.0, quarterY / 4.0, boxWidth / 4.0, boxHeight / 4.0);
        const QFontMetricsF metrics(qf, &target_.image());
        const QRect area = metrics.boundingRect(box, flags, qtext).united(box).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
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
        const QRect used = opaqueBounds(image);
        Picture picture{used.isEmpty() ? QImage() : image.copy(used),
                        used.isEmpty() ? QPoint() : used.topLeft() + area.topLeft()};
        cached = &renderCache().insert(std::move(key), std::move(picture));
    }
    if (cached->image.isNull())
        return;
    painter_.setOpacity(opacity);
    painter_.drawImage(QPoint(static_cast<int>(originX) + cached->offset.x(), static_cast<int>(originY) + cached->offset.y()),
                       cached->image);
}

QFontMetricsF PainterCanvas::metrics() const
{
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
    if (text.find('\n') == std::string::npos)
        return static_cast<float>(metrics.height());
    return static_cast<float>(metrics.boundingRect(QRectF(), Qt::AlignLeft, QString::fromStdString(text)).height());
}

std::unique_ptr<Canvas> beginScene(Bitmap& bitmap)
{
    return std::make_unique<PainterCanvas>(bitmap);
}

void clearRenderCache()
{
    renderCache().clear();
}

}  // namespace platform::gui
