// make_dashboard_artwork OUTDIR: paints the chapter dashboard's pictures (assets/dashboard/ holds the
// output), at twice their design size: the control panel's background, the play, forward, backward and
// pause buttons and the back button, each with its hover picture.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

#include "tools/artwork/PaintedPicture.h"

namespace {

// Shared palette; Ink is also the bottom colour of the panel's wood gradient.
const QColor Amber(0xE8, 0xA3, 0x3D);
const QColor AmberDark(0xB0, 0x6A, 0x12);
const QColor Ink(0x2B, 0x1D, 0x0E);

// Forwards its arguments unchanged to artwork::savePainted. The callback receives a painter and
// the picture's size as a QSizeF.
bool save(const QString& folder, const QString& name, QSize size, const std::function<void(QPainter&, QSizeF)>& paint)
{
    return artwork::savePainted(folder, name, size, paint);
}

// Builds a closed triangle filling box. With right, the base is the left edge and the apex is at
// the middle of the right edge; otherwise it is mirrored.
QPainterPath triangle(QRectF box, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.right(), box.top());
        path.lineTo(box.left(), box.center().y());
        path.lineTo(box.right(), box.bottom());
    }
    path.closeSubpath();
    return path;
}

enum class Glyph { Play, Forward, Backward, Pause };

// A rounded amber key with a white glyph; the hover key glows brighter.
void key(QPainter& p, QSizeF s, Glyph glyph, bool hover)
{
    // The body is inset 4 px all round, so the 126 x 102 keys have a 118 x 94 body.
    const QRectF body(QPointF(4, 4), s - QSizeF(8, 8));
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    // Hover shifts the whole gradient one step lighter, from Amber and AmberDark to
    // Amber.lighter(125) and Amber, and raises the rim alpha from 140 to 230.
    shade.setColorAt(0, hover ? Amber.lighter(125) : Amber);
    shade.setColorAt(1, hover ? Amber : AmberDark);
    p.setPen(QPen(QColor(255, 255, 255, hover ? 230 : 140), 3));
    p.setBrush(shade);
    p.drawRoundedRect(body, 16, 16);
    // The glyph box is sized from the body height alone and centred on the body; for height 94 it
    // is 56.4 x 52.64.
    const QRectF mark(body.center().x() - body.height() * 0.3, body.center().y() - body.height() * 0.28,
                      body.height() * 0.6, body.height() * 0.56);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    switch (glyph) {
    case Glyph::Play:
        // The play triangle starts 12% in from the box's left edge, so it sits a little right of
        // the box's centre.
        p.drawPath(triangle(mark.adjusted(mark.width() * 0.12, 0, 0, 0), true));
        break;
    case Glyph::Pause:
        // Two bars, each 26% of the box wide, start at 12% and 62%, leaving a 24% gap between
        // them.
        p.drawRoundedRect(QRectF(mark.left() + mark.width() * 0.12, mark.top(), mark.width() * 0.26, mark.height()), 3, 3);
        p.drawRoundedRect(QRectF(mark.left() + mark.width() * 0.62, mark.top(), mark.width() * 0.26, mark.height()), 3, 3);
        break;
    case Glyph::Forward:
    // Forward and Backward share this case: two triangles side by side, each half the box wide,
    // both facing the same way.
    case Glyph::Backward: {
        const bool right = glyph == Glyph::Forward;
        const double half = mark.width() / 2;
        p.drawPath(triangle(QRectF(mark.left(), mark.top(), half, mark.height()), right));
        p.drawPath(triangle(QRectF(mark.left() + half, mark.top(), half, mark.height()), right));
        break;
    }
    }
}

void backKey(QPainter& p, QSizeF s, bool hover)
{
    const QRectF body(QPointF(4, 4), s - QSizeF(8, 8));
    p.setPen(QPen(hover ? Amber.lighter(130) : Amber, 4));
    p.setBrush(QColor(0, 0, 0, hover ? 120 : 70));
    // A corner radius of half the body height gives fully round ends. The translucent fill darkens
    // on hover, with alpha going from 70 to 120.
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
    // The arrow is a square 0.4 of the body height, placed 0.35 of the height in from the left;
    // for 334 x 107 the body is 99 px high, so the square is 39.6 px.
    const QRectF arrow(body.left() + body.height() * 0.35, body.top() + body.height() * 0.3, body.height() * 0.4,
                       body.height() * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(hover ? Amber.lighter(130) : Amber);
    p.drawPath(triangle(arrow, false));
    QFont font;
    font.setPixelSize(static_cast<int>(body.height() * 0.42));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text is centred in the part of the body that starts 0.6 of its height in from the left.
    p.drawText(body.adjusted(body.height() * 0.6, 0, 0, 0), Qt::AlignCenter, QString::fromUtf8("返回"));
}

// The panel: dark walnut with a warm glow at the top, a thin amber rule under the title band and a
// faint grid of board lines at the bottom.
void panel(QPainter& p, QSizeF s)
{
    QLinearGradient wood(0, 0, 0, s.height());
    wood.setColorAt(0, QColor(0x4A, 0x30, 0x18));
    wood.setColorAt(1, Ink);
    p.fillRect(QRectF(QPointF(0, 0), s), wood);
    // The glow is centred on the middle of the top edge with a radius equal to the width, and is
    // filled only over the upper 40%.
    QRadialGradient glow(QPointF(s.width() / 2, 0), s.width());
    glow.setColorAt(0, QColor(232, 163, 61, 90));
    glow.setColorAt(1, QColor(232, 163, 61, 0));
    p.fillRect(QRectF(0, 0, s.width(), s.height() * 0.4), glow);
    // The rule's height is 97/601 of the panel height; for 1202 px it falls at 194 px.
    const double band = s.height() * 97 / 601;
    p.setPen(QPen(Amber, 3));
    p.drawLine(QPointF(s.width() * 0.08, band), QPointF(s.width() * 0.92, band));
    p.setPen(QPen(QColor(232, 163, 61, 40), 2));
    // step is a ninth of the width, so i from 1 to 8 gives eight vertical lines and none on the
    // side edges. The horizontal lines use the same spacing, starting below 0.62 of the height.
    const double step = s.width() / 9;
    for (int i = 1; i < 9; ++i) {
        p.drawLine(QPointF(i * step, s.height() * 0.62), QPointF(i * step, s.height()));
        p.drawLine(QPointF(0, s.height() * 0.62 + i * step), QPointF(s.width(), s.height() * 0.62 + i * step));
    }
    p.setPen(QPen(QColor(0, 0, 0, 120), 4));
    // A 4 px dark line along the left edge, centred at x 1.
    p.drawLine(QPointF(1, 0), QPointF(1, s.height()));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dashboard_artwork OUTDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;
    // &= keeps painting after a failure; ok ends false if any save returned false.
    ok &= save(folder, "panel.png", {520, 1202}, panel);
    const struct {
        const char* name;
        Glyph glyph;
    } keys[] = {{"play", Glyph::Play}, {"forward", Glyph::Forward}, {"backward", Glyph::Backward}, {"pause", Glyph::Pause}};
    for (const auto& k : keys) {
        // The glyph is copied into a local so both lambdas capture it by value.
        const Glyph glyph = k.glyph;
        // Each glyph gives a plain and a _hover file at 126 x 102.
        ok &= save(folder, QString(k.name) + ".png", {126, 102}, [glyph](QPainter& p, QSizeF s) { key(p, s, glyph, false); });
        ok &= save(folder, QString(k.name) + "_hover.png", {126, 102}, [glyph](QPainter& p, QSizeF s) { key(p, s, glyph, true); });
    }
    ok &= save(folder, "back.png", {334, 107}, [](QPainter& p, QSizeF s) { backKey(p, s, false); });
    ok &= save(folder, "back_hover.png", {334, 107}, [](QPainter& p, QSizeF s) { backKey(p, s, true); });
    return ok ? 0 : 1;
}
