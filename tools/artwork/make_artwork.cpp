// make_artwork OUTDIR: paints the program's own artwork (board wood, stones, board markers, the buttons and
// background of the study board, the confirm panel's buttons) as PNG files.
// The pictures are generated rather than drawn so that they can be remade at any size.
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/study/StudyBoardArt.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Value noise on a lattice that wraps around, so the picture tiles without seams.
class TileNoise {
public:
    TileNoise(int cellsX, int cellsY, unsigned seed) : cellsX_(cellsX), cellsY_(cellsY), values_(cellsX * cellsY)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> dist(0.0, 1.0);
        for (auto& v : values_)
            v = dist(rng);
    }
    // u, v in [0, 1): position in the tile.
    double at(double u, double v) const
    {
        const double x = u * cellsX_;
        const double y = v * cellsY_;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = smooth(x - x0);
        const double fy = smooth(y - y0);
        const double a = value(x0, y0), b = value(x0 + 1, y0), c = value(x0, y0 + 1), d = value(x0 + 1, y0 + 1);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double value(int x, int y) const
    {
        x = ((x % cellsX_) + cellsX_) % cellsX_;
        y = ((y % cellsY_) + cellsY_) % cellsY_;
        return values_[static_cast<std::size_t>(y * cellsX_ + x)];
    }
    int cellsX_, cellsY_;
    std::vector<double> values_;
};

QColor mix(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                            static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                            static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// Warm kaya-like wood with long, gently waving grain running across the board.
QImage woodTile(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    const TileNoise wave(3, 5, 7);
    const TileNoise fine(64, 256, 11);
    const TileNoise fiber(8, 512, 13);
    const TileNoise blotch(6, 6, 17);
    const QColor light(236, 196, 128);
    const QColor mid(222, 176, 106);
    const QColor dark(190, 137, 72);
    const int rings = 9;  // whole number of grain bands per tile: the tile repeats vertically
    for (int y = 0; y < size; ++y) {
        const double v = static_cast<double>(y) / size;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size;
            const double bend = 0.02 * std::sin(2 * kPi * u + 1.3) + 0.09 * (wave.at(u, v) - 0.5) +
                                0.04 * (blotch.at(u, v) - 0.5);
            const double band = std::sin(2 * kPi * rings * (v + bend));
            const double ringShade = std::pow(0.5 + 0.5 * band, 6.0);
            const double grain = fine.at(u, v) * 0.6 + fiber.at(u, v) * 0.4;
            const double t = 0.18 + 0.45 * ringShade + 0.35 * (grain - 0.5) + 0.25 * (blotch.at(u, v) - 0.5);
            QColor c = t < 0.5 ? mix(light, mid, t * 2) : mix(mid, dark, (t - 0.5) * 2);
            line[x] = c.rgb();
        }
    }
    return image;
}

// A stone with soft shading: a slate-black or shell-white disc lit from the upper left, with a thin
// shadow rim at the lower right. Transparent outside the disc.
QImage stone(int size, bool black)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = size * 0.5 - 1.0;
    const QPointF centre(size * 0.5, size * 0.5);

    QRadialGradient body(centre + QPointF(-r * 0.35, -r * 0.38), r * 1.45, centre + QPointF(-r * 0.42, -r * 0.45));
    if (black) {
        body.setColorAt(0.0, QColor(112, 116, 122));
        body.setColorAt(0.22, QColor(58, 60, 64));
        body.setColorAt(0.7, QColor(22, 22, 25));
        body.setColorAt(1.0, QColor(6, 6, 8));
    } else {
        body.setColorAt(0.0, QColor(255, 255, 255));
        body.setColorAt(0.45, QColor(244, 242, 236));
        body.setColorAt(0.85, QColor(212, 208, 198));
        body.setColorAt(1.0, QColor(172, 168, 160));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(centre, r, r);

    if (!black) {
        // Faint clam-shell stripes.
        p.save();
        QPainterPath clip;
        clip.addEllipse(centre, r, r);
        p.setClipPath(clip);
        QPen stripe(QColor(190, 186, 176, 40));
        stripe.setWidthF(size / 90.0);
        p.setPen(stripe);
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i < 14; ++i) {
            const double rr = r * 0.22 * i;
            p.drawEllipse(QPointF(centre.x() + r * 0.9, centre.y() + r * 1.9), rr * 1.6, rr);
        }
        p.restore();
    }
    // Edge definition.
    QPen rim(black ? QColor(0, 0, 0, 160) : QColor(120, 116, 108, 150));
    rim.setWidthF(std::max(1.0, size / 128.0));
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r - rim.widthF() / 2, r - rim.widthF() / 2);
    return image;
}

QImage marker(int size, const QColor& colour, bool ring)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size * 0.5, size * 0.5);
    if (ring) {
        QPen pen(colour);
        pen.setWidthF(size * 0.09);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, size * 0.3, size * 0.3);
    } else {
        QRadialGradient g(centre - QPointF(size * 0.08, size * 0.08), size * 0.3);
        g.setColorAt(0, colour.lighter(150));
        g.setColorAt(1, colour);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(centre, size * 0.22, size * 0.22);
    }
    return image;
}

// The move cursor: four corner brackets around the point.
QImage cursor(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(200, 40, 30, 230));
    pen.setWidthF(size * 0.08);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double a = size * 0.1, b = size * 0.9, l = size * 0.25;
    p.drawLine(QPointF(a, a), QPointF(a + l, a));
    p.drawLine(QPointF(a, a), QPointF(a, a + l));
    p.drawLine(QPointF(b, a), QPointF(b - l, a));
    p.drawLine(QPointF(b, a), QPointF(b, a + l));
    p.drawLine(QPointF(a, b), QPointF(a + l, b));
    p.drawLine(QPointF(a, b), QPointF(a, b - l));
    p.drawLine(QPointF(b, b), QPointF(b - l, b));
    p.drawLine(QPointF(b, b), QPointF(b, b - l));
    return image;
}

// A chosen point of a choose-the-points problem: a translucent green square with a firm edge, one
// cell around the point.
QImage chosen(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(30, 150, 60, 230));
    pen.setWidthF(size * 0.07);
    p.setPen(pen);
    p.setBrush(QColor(60, 200, 90, 90));
    const double inset = size * 0.12;
    p.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.12, size * 0.12);
    return image;
}

// ---- Buttons of the screens -------------------------------------------------------------------------

const char* const kUiFont = "WenQuanYi Micro Hei";

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A caption centred in box, in the interface font, sized to the box's height.
void caption(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, double sizeFactor = 0.62)
{
    QFont font(kUiFont);
    font.setPixelSize(std::max(1, static_cast<int>(box.height() * sizeFactor)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// A pill-shaped push button of the confirm panel with its caption; hover is brighter with a glow edge.
QImage pillButton(int width, int height, const QString& text, const QColor& base, bool hover)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF body(1.5, 1.5, width - 3.0, height - 3.0);
    const double radius = body.height() / 2;
    const QColor top = hover ? base.lighter(135) : base.lighter(112);
    const QColor bottom = hover ? base.lighter(105) : base.darker(118);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    QPen edge(hover ? QColor(255, 250, 220) : base.darker(150));
    edge.setWidthF(hover ? 2.5 : 1.5);
    p.setPen(edge);
    p.drawRoundedRect(body, radius, radius);
    // Gloss on the upper half.
    QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, hover ? 120 : 80));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(body.adjusted(3, 2, -3, -body.height() / 2), radius * 0.8, radius * 0.8);
    caption(p, body.translated(1, 1), text, QColor(0, 0, 0, 70));
    caption(p, body, text, Qt::white);
    return image;
}

enum class Glyph { Previous, Next, Again, Leave, Answer, Study, Submit };

// The symbol of a study button, drawn in the square glyphBox.
void glyph(QPainter& p, const QRectF& box, Glyph kind, const QColor& colour)
{
    const double s = box.width();
    const QPointF c = box.center();
    QPen pen(colour);
    pen.setWidthF(s * 0.11);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Glyph::Previous:
    case Glyph::Next: {
        const double dir = kind == Glyph::Next ? 1.0 : -1.0;
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-dir * s * 0.12, -s * 0.3));
        arrow.lineTo(c + QPointF(dir * s * 0.2, 0));
        arrow.lineTo(c + QPointF(-dir * s * 0.12, s * 0.3));
        p.drawPath(arrow);
        p.drawLine(c + QPointF(-dir * s * 0.32, 0), c + QPointF(dir * s * 0.16, 0));
        break;
    }
    case Glyph::Again: {
        const QRectF ring(c.x() - s * 0.3, c.y() - s * 0.3, s * 0.6, s * 0.6);
        p.drawArc(ring, 60 * 16, 290 * 16);
        // Arrow head at the open end of the ring.
        const double angle = 60 * kPi / 180;
        const QPointF tip(c.x() + s * 0.3 * std::cos(angle), c.y() - s * 0.3 * std::sin(angle));
        QPainterPath head;
        head.moveTo(tip + QPointF(-s * 0.2, -s * 0.04));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(-s * 0.02, s * 0.2));
        p.drawPath(head);
        break;
    }
    case Glyph::Leave: {
        // A door frame with an arrow stepping out of it.
        const QRectF door(c.x() - s * 0.32, c.y() - s * 0.34, s * 0.34, s * 0.68);
        QPainterPath frame;
        frame.moveTo(door.right(), door.top() + s * 0.16);
        frame.lineTo(door.right(), door.top());
        frame.lineTo(door.left(), door.top());
        frame.lineTo(door.left(), door.bottom());
        frame.lineTo(door.right(), door.bottom());
        frame.lineTo(door.right(), door.bottom() - s * 0.16);
        p.drawPath(frame);
        p.drawLine(QPointF(c.x() - s * 0.12, c.y()), QPointF(c.x() + s * 0.34, c.y()));
        QPainterPath head;
        head.moveTo(c + QPointF(s * 0.2, -s * 0.14));
        head.lineTo(c + QPointF(s * 0.34, 0));
        head.lineTo(c + QPointF(s * 0.2, s * 0.14));
        p.drawPath(head);
        break;
    }
    case Glyph::Answer: {
        // A lamp: the bulb, its base and two rays.
        const QRectF bulb(c.x() - s * 0.2, c.y() - s * 0.36, s * 0.4, s * 0.4);
        p.drawEllipse(bulb);
        p.drawLine(QPointF(c.x() - s * 0.1, c.y() + s * 0.14), QPointF(c.x() + s * 0.1, c.y() + s * 0.14));
        p.drawLine(QPointF(c.x() - s * 0.07, c.y() + s * 0.28), QPointF(c.x() + s * 0.07, c.y() + s * 0.28));
        p.drawLine(QPointF(c.x() - s * 0.36, c.y() - s * 0.3), QPointF(c.x() - s * 0.28, c.y() - s * 0.24));
        p.drawLine(QPointF(c.x() + s * 0.36, c.y() - s * 0.3), QPointF(c.x() + s * 0.28, c.y() - s * 0.24));
        break;
    }
    case Glyph::Study: {
        // A small board: a three-by-three grid with a black and a white stone on its points.
        const double g = s * 0.3;
        QPen thin = p.pen();
        thin.setWidthF(s * 0.045);
        p.setPen(thin);
        for (const double k : {-1.0, 0.0, 1.0}) {
            p.drawLine(QPointF(c.x() - g, c.y() + k * g), QPointF(c.x() + g, c.y() + k * g));
            p.drawLine(QPointF(c.x() + k * g, c.y() - g), QPointF(c.x() + k * g, c.y() + g));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(c.x(), c.y() - g), s * 0.13, s * 0.13);
        p.setPen(QPen(colour, s * 0.035));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x() + g, c.y()), s * 0.13, s * 0.13);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case Glyph::Submit: {
        QPainterPath check;
        check.moveTo(c + QPointF(-s * 0.3, 0));
        check.lineTo(c + QPointF(-s * 0.08, s * 0.22));
        check.lineTo(c + QPointF(s * 0.32, -s * 0.24));
        p.drawPath(check);
        break;
    }
    }
}

// A study button: a rounded jade tile with a symbol in a round medallion and its caption below. The
// hover picture is lighter with a warm glowing edge.
QImage studyButton(int width, int height, Glyph kind, const QString& text, bool hover)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double m = width * 0.05;
    const QRectF tile(m, m, width - 2 * m, height - 2 * m);
    const double radius = width * 0.16;
    // Soft shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 20, 60));
    p.drawRoundedRect(tile.translated(0, m * 0.5), radius, radius);
    const QColor top = hover ? QColor(120, 200, 180) : QColor(70, 160, 140);
    const QColor bottom = hover ? QColor(50, 150, 130) : QColor(30, 110, 96);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    QPen edge(hover ? QColor(255, 220, 120) : QColor(20, 80, 70));
    edge.setWidthF(hover ? width * 0.035 : width * 0.018);
    p.setPen(edge);
    p.drawRoundedRect(tile, radius, radius);

    const double disc = std::min(tile.width() * 0.66, tile.height() * 0.5);
    const QRectF medallion(tile.center().x() - disc / 2, tile.top() + tile.height() * 0.1, disc, disc);
    QRadialGradient light(medallion.center() - QPointF(disc * 0.15, disc * 0.2), disc * 0.7);
    light.setColorAt(0, QColor(255, 253, 240));
    light.setColorAt(1, hover ? QColor(250, 232, 180) : QColor(232, 220, 190));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(medallion);
    glyph(p, medallion.adjusted(disc * 0.1, disc * 0.1, -disc * 0.1, -disc * 0.1), kind, QColor(30, 100, 88));

    const QRectF label(tile.left(), medallion.bottom() + tile.height() * 0.06, tile.width(),
                       tile.bottom() - medallion.bottom() - tile.height() * 0.1);
    const double factor = text.size() > 3 ? 0.5 : 0.62;
    caption(p, label.translated(0, 1.5), text, QColor(0, 0, 0, 80), factor);
    caption(p, label, text, QColor(255, 252, 240), factor);
    return image;
}

enum class StoneButton { Black, White, Alternate };

// A stone selector button: a light rounded square with a black stone, a white stone, or half of each.
QImage stoneButton(int size, StoneButton kind, bool hover)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, hover ? QColor(255, 246, 214) : QColor(246, 232, 200));
    fill.setColorAt(1, hover ? QColor(240, 214, 150) : QColor(222, 196, 150));
    p.setBrush(fill);
    QPen edge(hover ? QColor(200, 140, 40) : QColor(150, 110, 60));
    edge.setWidthF(size * (hover ? 0.05 : 0.03));
    p.setPen(edge);
    p.drawRoundedRect(tile, size * 0.16, size * 0.16);

    const int side = static_cast<int>(size * 0.68);
    const QRectF at((size - side) / 2.0, (size - side) / 2.0, side, side);
    const QImage black = stone(side * 2, true);
    const QImage white = stone(side * 2, false);
    switch (kind) {
    case StoneButton::Black:
        p.drawImage(at, black);
        break;
    case StoneButton::White:
        p.drawImage(at, white);
        break;
    case StoneButton::Alternate: {
        // White on the left half, black on the right: the colours take turns.
        p.save();
        p.setClipRect(QRectF(at.left(), at.top(), at.width() / 2, at.height()));
        p.drawImage(at, white);
        p.setClipRect(QRectF(at.center().x(), at.top(), at.width() / 2, at.height()));
        p.drawImage(at, black);
        p.restore();
        break;
    }
    }
    return image;
}

// The rice paper of a screen's background, with faint fibres and clouds darkening downwards.
struct PaperLook {
    unsigned fibreSeed;
    unsigned cloudSeed;
    QColor paper;
    QColor shade;
    double slope;  // how much darker the bottom is
};

// Rice paper alone: faint fibres and clouds, shading towards the shade colour as darker(u, v) grows (u
// and v the place across and down, from 0 to 1).
QImage ricePaper(int width, int height, const PaperLook& look, const std::function<double(double, double)>& darker)
{
    QImage image(width, height, QImage::Format_RGB32);
    const TileNoise fibre(24, 96, look.fibreSeed);
    const TileNoise cloud(5, 4, look.cloudSeed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double t = 0.35 * cloud.at(u, v) + 0.25 * fibre.at(u, v) + darker(u, v);
            line[x] = mix(look.paper, look.shade, t).rgb();
        }
    }
    return image;
}

// The drawn parts of a framed background, in design units.
struct FramedParts {
    QRectF boardArea;
    QRectF boardFrame;  // the frame's outer edge (its shadow)
    double rimMargin;   // the rim's distance outside the board area
    QRectF panel;       // behind the buttons
    double panelRadius;
};

// A background of design size: paper, a darker frame around the board area and a soft panel behind the
// buttons.
QImage framedPaper(int width, int height, QSizeF design, const FramedParts& parts, const PaperLook& look)
{
    QImage image = ricePaper(width, height, look, [&look](double, double v) { return look.slope * v; });
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = width / design.width();
    const double b = height / design.height();
    const auto scaled = [a, b](const QRectF& r) { return QRectF(r.x() * a, r.y() * b, r.width() * a, r.height() * b); };
    // The board area's frame.
    const QRectF board = scaled(parts.boardArea);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 30, 40));
    p.drawRoundedRect(scaled(parts.boardFrame), 14 * a, 14 * a);
    QPen rim(QColor(120, 84, 44, 150));
    rim.setWidthF(3 * a);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    const double m = parts.rimMargin;
    p.drawRoundedRect(board.adjusted(-m * a, -m * b, m * a, m * b), 10 * a, 10 * a);
    // The button panel.
    const QRectF panel = scaled(parts.panel);
    QLinearGradient wash(panel.topLeft(), panel.bottomLeft());
    wash.setColorAt(0, QColor(255, 255, 255, 110));
    wash.setColorAt(1, QColor(255, 255, 255, 50));
    p.setPen(QPen(QColor(160, 120, 70, 120), 2 * a));
    p.setBrush(wash);
    p.drawRoundedRect(panel, parts.panelRadius * a, parts.panelRadius * a);
    return image;
}

// The study board's background (design 900 x 700).
QImage studyBackground(int width, int height)
{
    using namespace client::studyboard;
    return framedPaper(width, height, {900, 700},
                       {kBoardArea, kBoardFrame, kBoardRimMargin, kButtonPanel, kButtonPanelRadius},
                       {23, 29, QColor(246, 236, 214), QColor(226, 208, 176), 0.25});
}

// The tick and the cross of the choice panel: a green or a red disc with a white mark.
QImage verdictMark(int size, bool right)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QRadialGradient fill(disc.center() - QPointF(size * 0.12, size * 0.14), size * 0.6);
    fill.setColorAt(0, right ? QColor(120, 220, 120) : QColor(250, 120, 110));
    fill.setColorAt(1, right ? QColor(30, 140, 60) : QColor(190, 30, 30));
    p.setPen(QPen(QColor(255, 255, 255, 220), size * 0.05));
    p.setBrush(fill);
    p.drawEllipse(disc);
    QPen mark(Qt::white);
    mark.setWidthF(size * 0.1);
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    p.setPen(mark);
    const QPointF c = disc.center();
    const double r = size * 0.22;
    if (right) {
        QPainterPath check;
        check.moveTo(c + QPointF(-r, 0));
        check.lineTo(c + QPointF(-r * 0.3, r * 0.75));
        check.lineTo(c + QPointF(r, -r * 0.7));
        p.drawPath(check);
    } else {
        p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    }
    return image;
}

// An option of the choice panel: a rounded plate, teal when waiting and gold when chosen.
QImage optionPlate(int width, int height, bool chosen)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(width * 0.03, height * 0.06, width * 0.94, height * 0.86);
    const double radius = height * 0.3;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(plate.translated(0, height * 0.04), radius, radius);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, chosen ? QColor(255, 214, 110) : QColor(80, 170, 160));
    fill.setColorAt(1, chosen ? QColor(214, 140, 30) : QColor(26, 100, 96));
    p.setBrush(fill);
    p.setPen(QPen(chosen ? QColor(255, 246, 200) : QColor(170, 230, 220), height * 0.04));
    p.drawRoundedRect(plate, radius, radius);
    return image;
}

// The choice panel's background: a dark translucent board with a light rim; the large one for three
// or four options has a divider between its rows.
QImage choiceBoard(int width, int height, bool large)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF board(width * 0.02, height * 0.02, width * 0.96, height * 0.96);
    QLinearGradient fill(board.topLeft(), board.bottomLeft());
    fill.setColorAt(0, QColor(30, 60, 70, 230));
    fill.setColorAt(1, QColor(14, 34, 44, 230));
    p.setBrush(fill);
    p.setPen(QPen(QColor(230, 200, 120), width * 0.008));
    p.drawRoundedRect(board, width * 0.05, width * 0.05);
    if (large) {
        p.setPen(QPen(QColor(230, 200, 120, 90), width * 0.004));
        p.drawLine(QPointF(board.left() + width * 0.08, height * 0.53), QPointF(board.right() - width * 0.08, height * 0.53));
    }
    return image;
}

// The hand panel: a wooden tray under the answer buttons.
QImage handTray(int width, int height)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage wood = woodTile(256);
    const QRectF tray(width * 0.02, height * 0.08, width * 0.96, height * 0.88);
    QPainterPath shape;
    shape.addRoundedRect(tray, height * 0.14, height * 0.14);
    p.setClipPath(shape);
    p.fillRect(tray, QBrush(wood));
    p.fillRect(tray, QColor(90, 50, 20, 60));
    p.setClipping(false);
    p.setPen(QPen(QColor(110, 70, 30), height * 0.03));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    return image;
}

// The hand panel's close button: a small red disc with a white cross.
QImage closeButton(int size, bool hover)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, size * 0.06));
    p.setBrush(hover ? QColor(240, 90, 70) : QColor(200, 60, 50));
    p.drawEllipse(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
    QPen cross(Qt::white);
    cross.setWidthF(size * 0.1);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    const double a = size * 0.32, b = size * 0.68;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(a, b), QPointF(b, a));
    return image;
}

// The practice screen's background (design 1100 x 817), with a plaque behind the problem counter.
QImage practiceBackground(int width, int height)
{
    const QRectF board(48, 148, 615, 615);
    QImage image = framedPaper(width, height, {1100, 817},
                               {board, board.adjusted(-12, -12, 14, 16), 8, QRectF(740, 150, 300, 650), 18},
                               {31, 37, QColor(244, 234, 210), QColor(222, 202, 166), 0.2});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = width / 1100.0;
    const double b = height / 817.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 20, 200));
    p.drawRoundedRect(QRectF(978 * a, 264 * b, 79 * a, 37 * b), 10 * a, 10 * a);
    return image;
}

// The listening lesson's background (design 1000 x 750): the study board's paper and faint sound waves
// rising from the margins on either side. The board's bed is not in the picture: the screen paints it
// under the board, wherever the window's shape puts the board.
QImage listeningBackground(int width, int height)
{
    QImage image = ricePaper(width, height, {31, 37, QColor(244, 234, 212), QColor(222, 204, 172), 0},
                             [](double u, double) { return 0.2 * std::abs(u - 0.5); });
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = width / 1000.0;
    const double b = height / 750.0;
    // Sound waves in the margins: arcs widening away from the board, fading as they go.
    for (const int side : {-1, 1}) {
        const QPointF centre(side < 0 ? 118 * a : 882 * a, 375 * b);
        for (int k = 0; k < 5; ++k) {
            const double r = (22 + 18 * k) * a;
            QPen pen(QColor(150, 104, 52, 120 - 20 * k));
            pen.setWidthF((4 - 0.5 * k) * a);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF arc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
            // Qt angles in 1/16 degree, counter-clockwise from three o'clock.
            p.drawArc(arc, (side < 0 ? 140 : -40) * 16, 80 * 16);
        }
    }
    return image;
}

bool save(const QImage& image, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "make_artwork: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork OUTDIR\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::filesystem::path out = argv[1];
    bool ok = save(woodTile(512), out / "weiqi" / "board1.png");
    ok = save(stone(128, true), out / "stones" / "black.png") && ok;
    ok = save(stone(128, false), out / "stones" / "white.png") && ok;
    ok = save(cursor(64), out / "markers" / "movecursor.png") && ok;
    ok = save(marker(64, QColor(220, 40, 30), false), out / "markers" / "newIndicator.png") && ok;
    ok = save(marker(64, QColor(230, 60, 40), true), out / "markers" / "activeindicator.png") && ok;
    ok = save(chosen(64), out / "markers" / "chosen.png") && ok;

    // The confirm panel's buttons (design 100 x 25, painted at twice that).
    const QColor sureColour(40, 150, 120);
    const QColor cancelColour(200, 120, 60);
    for (const bool hover : {false, true}) {
        const std::string suffix = hover ? "_hover.png" : ".png";
        ok = save(pillButton(200, 50, QString::fromUtf8("确定"), sureColour, hover), out / "shell" / ("sure" + suffix)) && ok;
        ok = save(pillButton(200, 50, QString::fromUtf8("取消"), cancelColour, hover), out / "shell" / ("cancel" + suffix)) && ok;
        ok = save(studyButton(170, 212, Glyph::Previous, QString::fromUtf8("上一手"), hover), out / "study" / ("previous" + suffix)) && ok;
        ok = save(studyButton(170, 212, Glyph::Next, QString::fromUtf8("下一手"), hover), out / "study" / ("next" + suffix)) && ok;
        ok = save(studyButton(228, 220, Glyph::Again, QString::fromUtf8("重新研究"), hover), out / "study" / ("again" + suffix)) && ok;
        ok = save(studyButton(158, 208, Glyph::Leave, QString::fromUtf8("离开"), hover), out / "study" / ("leave" + suffix)) && ok;
        ok = save(stoneButton(84, StoneButton::Black, hover), out / "study" / ("black" + suffix)) && ok;
        ok = save(stoneButton(84, StoneButton::White, hover), out / "study" / ("white" + suffix)) && ok;
        ok = save(stoneButton(84, StoneButton::Alternate, hover), out / "study" / ("alternate" + suffix)) && ok;
    }
    // The practice screen (buttons of design 99 x 120 painted at twice that).
    const std::filesystem::path practice = out / "practice";
    for (const bool hover : {false, true}) {
        const std::string suffix = hover ? "_hover.png" : ".png";
        const struct {
            const char* name;
            Glyph glyph;
            const char* caption;
        } buttons[] = {
            {"previous", Glyph::Previous, "上一题"}, {"next", Glyph::Next, "下一题"}, {"again", Glyph::Again, "重做"},
            {"answer", Glyph::Answer, "答案"},       {"study", Glyph::Study, "研究"},   {"back", Glyph::Leave, "返回"},
            {"submit", Glyph::Submit, "提交"},       {"hand_previous", Glyph::Previous, "上一手"},
            {"hand_next", Glyph::Next, "下一手"},
        };
        for (const auto& button : buttons)
            ok = save(studyButton(198, 240, button.glyph, QString::fromUtf8(button.caption), hover),
                      practice / (button.name + suffix)) && ok;
        ok = save(closeButton(102, hover), practice / ("hand_close" + suffix)) && ok;
    }
    ok = save(verdictMark(112, true), practice / "tick.png") && ok;
    ok = save(verdictMark(112, false), practice / "cross.png") && ok;
    ok = save(optionPlate(400, 200, false), practice / "option.png") && ok;
    ok = save(optionPlate(400, 200, true), practice / "option_pressed.png") && ok;
    ok = save(choiceBoard(958, 608, false), practice / "choice_small.png") && ok;
    ok = save(choiceBoard(958, 608, true), practice / "choice_big.png") && ok;
    ok = save(handTray(748, 326), practice / "hand_board.png") && ok;
    ok = save(practiceBackground(1650, 1226), practice / "background.png") && ok;
    ok = save(studyBackground(1800, 1400), out / "study" / "background.png") && ok;
    ok = save(listeningBackground(2000, 1500), out / "listening" / "background.png") && ok;
    return ok ? 0 : 1;
}
