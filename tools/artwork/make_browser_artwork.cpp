// make_browser_artwork OUTDIR: paints the course browser's pictures as PNG files under OUTDIR/browser:
// the chapter tile background and the two download badges of a tile.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A stone with a soft highlight, as on the board.
void paintStone(QPainter& painter, QPointF centre, double radius, bool black)
{
    QRadialGradient shade(centre + QPointF(-radius * 0.35, -radius * 0.35), radius * 1.3);
    shade.setColorAt(0, black ? QColor(110, 110, 110) : QColor(255, 255, 255));
    shade.setColorAt(0.5, black ? QColor(35, 35, 35) : QColor(235, 232, 225));
    shade.setColorAt(1, black ? QColor(5, 5, 5) : QColor(190, 186, 178));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(centre + QPointF(radius * 0.1, radius * 0.15), radius, radius);
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);
}

// 258 x 178: an amber card whose upper two fifths (the title line) lie on a deeper band, with a corner
// of a Go board and a few stones below, leaving the middle calm for the chapter name in white.
QImage chapterTile()
{
    const int w = 258;
    const int h = 178;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    card.addRoundedRect(QRectF(2, 2, w - 4, h - 4), 16, 16);
    p.setClipPath(card);

    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, QColor(0xD9, 0x8A, 0x2B));
    body.setColorAt(1, QColor(0x9C, 0x55, 0x14));
    p.fillRect(QRectF(0, 0, w, h), body);

    // The title band.
    QLinearGradient band(0, 0, 0, h * 0.4);
    band.setColorAt(0, QColor(0x7A, 0x3A, 0x0E));
    band.setColorAt(1, QColor(0x93, 0x4A, 0x12));
    p.fillRect(QRectF(0, 0, w, h * 0.4), band);
    p.setPen(QPen(QColor(255, 214, 150, 140), 2));
    p.drawLine(QPointF(12, h * 0.4), QPointF(w - 12, h * 0.4));

    // A faint corner of a board at the bottom right, quiet enough for the name written over it.
    p.setPen(QPen(QColor(60, 25, 0, 60), 1.2));
    const double step = 14;
    const double right = w - 12;
    const double bottom = h - 12;
    for (int i = 0; i < 5; ++i) {
        p.drawLine(QPointF(right - i * step, bottom - 4 * step), QPointF(right - i * step, bottom));
        p.drawLine(QPointF(right - 4 * step, bottom - i * step), QPointF(right, bottom - i * step));
    }
    p.setOpacity(0.6);
    paintStone(p, QPointF(right - 2 * step, bottom - step), 6, true);
    paintStone(p, QPointF(right - step, bottom - 2 * step), 6, false);
    paintStone(p, QPointF(right - 3 * step, bottom - 2 * step), 6, false);
    p.setOpacity(1);

    // A soft sheen across the top.
    QLinearGradient sheen(0, 0, 0, h * 0.5);
    sheen.setColorAt(0, QColor(255, 255, 255, 45));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h * 0.5), sheen);

    p.setClipping(false);
    p.setPen(QPen(QColor(255, 226, 170, 200), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    return image;
}

// 60 x 60: a round badge in colour with a white sign drawn on it.
QImage badge(const QColor& top, const QColor& bottom, void (*sign)(QPainter&))
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QRectF(4, 6, 53, 53));
    QLinearGradient fill(0, 3, 0, 57);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 230), 3));
    p.drawEllipse(QRectF(3, 3, 53, 53));
    p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p);
    return image;
}

void downArrow(QPainter& p)
{
    p.drawLine(QPointF(29.5, 15), QPointF(29.5, 37));
    p.drawPolyline(QPolygonF({QPointF(20, 29), QPointF(29.5, 38.5), QPointF(39, 29)}));
    p.drawLine(QPointF(18, 44), QPointF(41, 44));
}

void checkMark(QPainter& p)
{
    p.drawPolyline(QPolygonF({QPointF(17, 30.5), QPointF(26, 39.5), QPointF(42, 21)}));
}

bool save(const QImage& image, const std::filesystem::path& path)
{
    if (image.save(QString::fromStdString(path.string()), "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_browser_artwork OUTDIR\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "browser";
    std::filesystem::create_directories(folder);
    bool ok = save(chapterTile(), folder / "chapter_tile.png");
    ok = save(badge(QColor(0xFF, 0x8A, 0x3D), QColor(0xE0, 0x55, 0x1B), downArrow), folder / "badge_undownloaded.png") && ok;
    ok = save(badge(QColor(0x5C, 0xC8, 0x5A), QColor(0x2E, 0x9A, 0x3A), checkMark), folder / "badge_downloaded.png") && ok;
    return ok ? 0 : 1;
}
