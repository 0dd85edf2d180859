// make_artwork OUTDIR: paints the program's own artwork (board wood, stones, board markers) as PNG files.
// The pictures are generated rather than drawn so that they can be remade at any size.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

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
    return ok ? 0 : 1;
}
