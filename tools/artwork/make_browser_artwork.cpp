// make_browser_artwork OUTDIR: paints the course browser's pictures as PNG files under OUTDIR/browser:
// the chapter tile background and the two download badges of a tile, and the catalogue's and the
// chapter list's backgrounds, shelf, arrows, buttons and panels.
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
    // The highlight's focus sits up and left of the centre by 0.35 of the radius, and the gradient
    // reaches 1.3 radii, so the light spot is off-centre and the lower right rim is darkest; for
    // radius 6 the focus is 2.1 px up and left with a 7.8 px spread.
    QRadialGradient shade(centre + QPointF(-radius * 0.35, -radius * 0.35), radius * 1.3);
    shade.setColorAt(0, black ? QColor(110, 110, 110) : QColor(255, 255, 255));
    shade.setColorAt(0.5, black ? QColor(35, 35, 35) : QColor(235, 232, 225));
    shade.setColorAt(1, black ? QColor(5, 5, 5) : QColor(190, 186, 178));
    painter.setPen(Qt::NoPen);
    // A translucent disc, offset down and right by 0.1 and 0.15 of the radius, is painted first so
    // it shows as a shadow under the stone drawn over it.
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(centre + QPointF(radius * 0.1, radius * 0.15), radius, radius);
    // The pen is still off, so the stone has no outline, only its shaded fill.
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);
}

// 258 x 178: an amber card whose upper two fifths (the title line) lie on a deeper band, with a corner
// of a Go board and a few stones below, leaving the middle calm for the chapter name in white.
QImage chapterTile()
{
    const int w = 258;
    const int h = 178;
    // Premultiplied ARGB keeps the corners outside the rounded card transparent. The fill is
    // needed because a new QImage's pixels are not initialised.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    // The card is inset 2 px on every side so the 2.5 px rim stroked at the end is not cut off by
    // the image edge.
    card.addRoundedRect(QRectF(2, 2, w - 4, h - 4), 16, 16);
    // Every fill up to the rim is clipped to the rounded card, so the full-width rectangles below
    // colour only the card's inside.
    p.setClipPath(card);

    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, QColor(0xD9, 0x8A, 0x2B));
    body.setColorAt(1, QColor(0x9C, 0x55, 0x14));
    p.fillRect(QRectF(0, 0, w, h), body);

    // The title band.
    QLinearGradient band(0, 0, 0, h * 0.4);
    band.setColorAt(0, QColor(0x7A, 0x3A, 0x0E));
    band.setColorAt(1, QColor(0x93, 0x4A, 0x12));
    // The band covers the top 0.4 of the height, 178 * 0.4 = 71.2 px, and the rule below is drawn
    // on that edge, 12 px in from each side.
    p.fillRect(QRectF(0, 0, w, h * 0.4), band);
    p.setPen(QPen(QColor(255, 214, 150, 140), 2));
    p.drawLine(QPointF(12, h * 0.4), QPointF(w - 12, h * 0.4));

    // A faint corner of a board at the bottom right, quiet enough for the name written over it.
    p.setPen(QPen(QColor(60, 25, 0, 60), 1.2));
    // Five lines each way, 14 px apart, ending 12 px from the right and bottom edges, so the grid
    // spans 4 * 14 = 56 px: x 190 to 246 and y 110 to 166.
    const double step = 14;
    const double right = w - 12;
    const double bottom = h - 12;
    // Each pass draws one vertical and one horizontal line, so i from 0 to 4 gives five of each.
    for (int i = 0; i < 5; ++i) {
        p.drawLine(QPointF(right - i * step, bottom - 4 * step), QPointF(right - i * step, bottom));
        p.drawLine(QPointF(right - 4 * step, bottom - i * step), QPointF(right, bottom - i * step));
    }
    // The opacity fades both the shadow and the body of each stone. It is set back to 1 afterwards
    // so the sheen and rim are not faded too.
    p.setOpacity(0.6);
    // Stones sit on grid crossings counted in steps from the bottom right corner; this one is at
    // (246 - 28, 166 - 14) = (218, 152).
    paintStone(p, QPointF(right - 2 * step, bottom - step), 6, true);
    paintStone(p, QPointF(right - step, bottom - 2 * step), 6, false);
    paintStone(p, QPointF(right - 3 * step, bottom - 2 * step), 6, false);
    p.setOpacity(1);

    // A soft sheen across the top.
    QLinearGradient sheen(0, 0, 0, h * 0.5);
    sheen.setColorAt(0, QColor(255, 255, 255, 45));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    // The sheen is painted after the band, grid and stones so it lightens them too, fading from
    // alpha 45 to 0 over the upper half.
    p.fillRect(QRectF(0, 0, w, h * 0.5), sheen);

    // Clipping is turned off before the rim is stroked; otherwise the outer half of the 2.5 px pen
    // would be clipped away by the card path.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 226, 170, 200), 2.5));
    // With no brush, drawPath only strokes the outline and leaves the painted card as it is.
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
    // The shadow disc is the same 53 px size as the badge disc at (3, 3), shifted 1 px right and 3
    // px down, so it shows only under the lower edge.
    p.drawEllipse(QRectF(4, 6, 53, 53));
    // The gradient runs from y 3 to 57, roughly the disc's top and bottom edges.
    QLinearGradient fill(0, 3, 0, 57);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 230), 3));
    p.drawEllipse(QRectF(3, 3, 53, 53));
    // The sign function gets this thick, round-capped white pen and no brush, so its lines and
    // polylines come out as white strokes. It draws in the badge's 60 x 60 pixel coordinates.
    p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p);
    return image;
}

// The shaft, the chevron head and the base line are all centred on x 29.5, the centre of the disc
// at 3 + 53 / 2.
void downArrow(QPainter& p)
{
    p.drawLine(QPointF(29.5, 15), QPointF(29.5, 37));
    p.drawPolyline(QPolygonF({QPointF(20, 29), QPointF(29.5, 38.5), QPointF(39, 29)}));
    p.drawLine(QPointF(18, 44), QPointF(41, 44));
}

// A two-segment stroke for the badge, in the same coordinates as downArrow.
void checkMark(QPainter& p)
{
    p.drawPolyline(QPolygonF({QPointF(17, 30.5), QPointF(26, 39.5), QPointF(42, 21)}));
}


// Returns a w by h transparent premultiplied image, which most of the painters below start from.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// 256 x 256, tiled behind the catalogue: deep blue with faint board lines and scattered stones.
QImage classBackground()
{
    QImage image = blank(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 256, 256);
    sky.setColorAt(0, QColor(0x23, 0x4E, 0x7E));
    sky.setColorAt(1, QColor(0x2E, 0x5F, 0x93));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // Lines every 32 px from 0 to 256 inclusive give nine each way. With antialiasing, the lines
    // at 0 and 256 each fall half inside the tile, on opposite edges.
    for (int i = 0; i <= 256; i += 32) {
        p.drawLine(i, 0, i, 256);
        p.drawLine(0, i, 256, i);
    }
    // This opacity stays in effect to the end, since nothing else is drawn after the stones.
    p.setOpacity(0.18);
    // Each stone centre is a multiple of 32 px, so it lies on a line crossing.
    paintStone(p, QPointF(64, 64), 10, true);
    paintStone(p, QPointF(192, 96), 10, false);
    paintStone(p, QPointF(128, 192), 10, false);
    paintStone(p, QPointF(32, 224), 10, true);
    return image;
}

// 908 x 110: a wooden shelf board with a front edge and a shadow.
QImage shelf()
{
    QImage image = blank(908, 110);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The top face's gradient spans y 10 to 60, while the board path fills y 14 to 60.
    QLinearGradient top(0, 10, 0, 60);
    top.setColorAt(0, QColor(0xE3, 0xB0, 0x6A));
    top.setColorAt(1, QColor(0xC4, 0x86, 0x3E));
    QPainterPath board;
    // A trapezoid with its back edge from x 40 to 868 at y 14 and its front edge from x 4 to 904
    // at y 60, so the shelf top seems to recede.
    board.moveTo(40, 14);
    board.lineTo(868, 14);
    board.lineTo(904, 60);
    board.lineTo(4, 60);
    board.closeSubpath();
    p.fillPath(board, top);
    QLinearGradient front(0, 60, 0, 92);
    front.setColorAt(0, QColor(0x9A, 0x5C, 0x22));
    front.setColorAt(1, QColor(0x6E, 0x3C, 0x12));
    // The front edge is a 32 px strip from y 60 to 92, exactly as wide as the trapezoid's front
    // edge (x 4 to 904).
    p.fillRect(QRectF(4, 60, 900, 32), front);
    p.setPen(QPen(QColor(255, 230, 180, 120), 2));
    p.drawLine(QPointF(6, 61), QPointF(902, 61));
    // The shadow strip lies under the front edge, from y 92 to 104, and is inset 8 px further on
    // each side.
    p.fillRect(QRectF(12, 92, 884, 12), QColor(0, 0, 0, 60));
    p.setPen(QPen(QColor(90, 50, 15, 60), 1.5));
    // Arcs start at x 60, 200, 340, 480, 620 and 760, six in all. Qt angles are in sixteenths of a
    // degree, so each arc starts at 20° and sweeps 140°.
    for (int x = 60; x < 880; x += 140)
        p.drawArc(QRectF(x, 24, 90, 24), 20 * 16, 140 * 16);
    return image;
}

// A round button with an arrow: pointing left or right, lighter when hovered, grey when disabled.
QImage arrowButton(int side, bool right, int state)
{
    QImage image = blank(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // State 2 gives the translucent grey face, state 1 the lighter face, and any other value the
    // normal face.
    const QColor face = state == 2 ? QColor(150, 150, 150, 150) : state == 1 ? QColor(0xFF, 0xA0, 0x50) : QColor(0xF2, 0x84, 0x2B);
    // Every measure scales with side. For side 100 the disc radius is 40 and the shadow drops 3
    // px; for side 75 they are 30 and 2.25.
    const double r = side * 0.4;
    const QPointF c(side / 2.0, side / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(0, side * 0.03), r, r);
    QRadialGradient fill(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    fill.setColorAt(0, face.lighter(125));
    fill.setColorAt(1, face);
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, state == 2 ? 120 : 220), side * 0.03));
    p.drawEllipse(c, r, r);
    // The arrow pen is 0.08 of the side, 8 px at side 100. State 2 also lowers the alpha of both
    // the rim and the arrow.
    p.setPen(QPen(QColor(255, 255, 255, state == 2 ? 150 : 255), side * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // d flips the chevron's x offsets: with d = 1 the tip at c + (0.25r, 0) points right, and with
    // d = -1 it points left.
    const double d = right ? 1 : -1;
    // For side 100 pointing right, c = (50, 50) and r = 40, so the points are (40, 32), (60, 50)
    // and (40, 68).
    p.drawPolyline(QPolygonF({c + QPointF(-d * r * 0.25, -r * 0.45), c + QPointF(d * r * 0.25, 0), c + QPointF(-d * r * 0.25, r * 0.45)}));
    return image;
}

// A rounded panel in two shades with a light rim.
QImage panel(int w, int h, const QColor& top, const QColor& bottom, double radius)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The 2 px inset keeps the 3 px rim stroke inside the image.
    shape.addRoundedRect(QRectF(2, 2, w - 4, h - 4), radius, radius);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    // fillPath paints the gradient without a pen. drawPath then strokes the rim, and the painter's
    // default empty brush leaves the fill untouched.
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(255, 235, 200, 200), 3));
    p.drawPath(shape);
    return image;
}

// The chapter list's backdrop: a warm board-wood gradient with a faint grid.
QImage chapterBackground()
{
    QImage image = blank(788, 565);
    QPainter p(&image);
    QLinearGradient wood(0, 0, 788, 565);
    wood.setColorAt(0, QColor(0x2B, 0x4A, 0x6F));
    wood.setColorAt(1, QColor(0x1D, 0x33, 0x52));
    p.fillRect(image.rect(), wood);
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    // Vertical lines fall at x 0 to 760 and horizontal lines at y 0 to 560, every 40 px, with none
    // on the right or bottom edge.
    for (int x = 0; x < 788; x += 40)
        p.drawLine(x, 0, x, 565);
    for (int y = 0; y < 565; y += 40)
        p.drawLine(0, y, 788, y);
    return image;
}

// A labelled button: a rounded bar with a sign on its left and a text.
QImage labelButton(const QString& text, const QColor& face, bool hover, void (*sign)(QPainter&, QRectF))
{
    // The bar is 200 x 80 with corner radius 36. On hover the face is lightened by 120 before
    // darker(130) derives the bottom colour, so both ends of the gradient brighten together.
    QImage image = panel(200, 80, hover ? face.lighter(120) : face, (hover ? face.lighter(120) : face).darker(130), 36);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The sign gets a white pen and a white brush and must draw inside the 40 x 40 box at (22,
    // 20), which is centred vertically in the 80 px bar.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    sign(p, QRectF(22, 20, 40, 40));
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    // The text box starts at x 70, right of the sign box that ends at 62, and spans the full
    // height so AlignVCenter centres the text on the bar.
    p.drawText(QRectF(70, 0, 120, 80), Qt::AlignVCenter | Qt::AlignLeft, text);
    return image;
}

void playSign(QPainter& p, QRectF r)
{
    // A filled triangle inset 6 px from the box's left edge and 2 px from its top and bottom, with
    // its point 2 px inside the right edge at the box's vertical centre.
    p.drawPolygon(QPolygonF({r.topLeft() + QPointF(6, 2), r.bottomLeft() + QPointF(6, -2), QPointF(r.right() - 2, r.center().y())}));
}

void exerciseSign(QPainter& p, QRectF r)
{
    // The brush is cleared so the ring is only stroked, then set back to white for the 6 px dot at
    // the centre.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(4, 4, -4, -4));
    p.setBrush(Qt::white);
    p.drawEllipse(r.center(), 6, 6);
}

QImage closeButton(bool hover)
{
    QImage image = blank(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(hover ? QColor(0xE8, 0x4A, 0x3A) : QColor(0xB8, 0x3A, 0x2E));
    p.setPen(QPen(Qt::white, 2.5));
    // The disc is inset 3 px. The cross's arms run from 16 to 32 on both axes, so they meet at 24,
    // the disc's centre.
    p.drawEllipse(QRectF(3, 3, 42, 42));
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return image;
}

// The loading band: a translucent dark strip that the indicator and the text are drawn over.
QImage loadingBand()
{
    QImage image = blank(792, 253);
    QPainter p(&image);
    QLinearGradient fade(0, 0, 0, 253);
    // Alpha rises from 0 at the top to 190 by 20% of the height (about 51 px), holds to 80%, then
    // falls back to 0, giving the strip soft top and bottom edges.
    fade.setColorAt(0, QColor(0, 0, 0, 0));
    fade.setColorAt(0.2, QColor(10, 25, 45, 190));
    fade.setColorAt(0.8, QColor(10, 25, 45, 190));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), fade);
    return image;
}

bool save(const QImage& image, const std::filesystem::path& path)
{
    // The file is always written as PNG, whatever its name ends in. On failure the path goes to
    // stderr and false is returned, so main can still write the rest.
    if (image.save(QString::fromStdString(path.string()), "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2; a failed save exits with 1 at the end.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_browser_artwork OUTDIR\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "browser";
    // Without an error_code argument, create_directories throws on failure, and nothing catches it
    // here.
    std::filesystem::create_directories(folder);
    bool ok = save(chapterTile(), folder / "chapter_tile.png");
    // The save call comes before "&& ok", so every picture is still written after an earlier
    // failure, and ok stays false once any save fails.
    ok = save(badge(QColor(0xFF, 0x8A, 0x3D), QColor(0xE0, 0x55, 0x1B), downArrow), folder / "badge_undownloaded.png") && ok;
    ok = save(badge(QColor(0x5C, 0xC8, 0x5A), QColor(0x2E, 0x9A, 0x3A), checkMark), folder / "badge_downloaded.png") && ok;
    ok = save(classBackground(), folder / "class_background.png") && ok;
    ok = save(shelf(), folder / "shelf.png") && ok;
    // The suffix is picked by the state passed to arrowButton; for example, state 1 with right
    // gives arrow_next_hover.png.
    const char* states[] = {"", "_hover", "_disabled"};
    for (int state = 0; state < 3; ++state) {
        ok = save(arrowButton(100, false, state), folder / (std::string("arrow_previous") + states[state] + ".png")) && ok;
        ok = save(arrowButton(100, true, state), folder / (std::string("arrow_next") + states[state] + ".png")) && ok;
    }
    // The back button reuses the left-pointing arrow button at side 75, with only the normal and
    // hover states.
    ok = save(arrowButton(75, false, 0), folder / "back.png") && ok;
    ok = save(arrowButton(75, false, 1), folder / "back_hover.png") && ok;
    ok = save(loadingBand(), folder / "loading.png") && ok;
    ok = save(chapterBackground(), folder / "chapter_background.png") && ok;
    // The two panels share their colours and differ only in size and corner radius.
    ok = save(panel(675, 443, QColor(0x3A, 0x62, 0x8F), QColor(0x23, 0x41, 0x66), 24), folder / "detail_board.png") && ok;
    ok = save(panel(431, 58, QColor(0x3A, 0x62, 0x8F), QColor(0x23, 0x41, 0x66), 15), folder / "download_panel.png") && ok;
    ok = save(closeButton(false), folder / "close.png") && ok;
    ok = save(closeButton(true), folder / "close_hover.png") && ok;
    const QColor play(0xF2, 0x84, 0x2B);
    const QColor practice(0x4C, 0xAF, 0x73);
    // Each labelled button is written twice, plain and hovered, with the same text, face and sign.
    ok = save(labelButton(QString::fromUtf8("看视频"), play, false, playSign), folder / "play.png") && ok;
    ok = save(labelButton(QString::fromUtf8("看视频"), play, true, playSign), folder / "play_hover.png") && ok;
    ok = save(labelButton(QString::fromUtf8("做练习"), practice, false, exerciseSign), folder / "exercise.png") && ok;
    ok = save(labelButton(QString::fromUtf8("做练习"), practice, true, exerciseSign), folder / "exercise_hover.png") && ok;
    return ok ? 0 : 1;
}
