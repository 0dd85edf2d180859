// make_video_artwork OUTDIR: paints the video lesson's pictures (assets/video/ holds the output): the big
// play mark, the control bar's pause, step and background pictures, the fast-forward and rewind marks,
// and the corner badge.
#include <QCoreApplication>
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

namespace {

const QColor Amber(0xE8, 0xA3, 0x3D);
const QColor AmberDark(0xB0, 0x6A, 0x12);

// This save paints the picture itself: a transparent premultiplied image, an antialiased painter
// and the callback with the size as a QSizeF. Ending the painter before image.save finishes all
// drawing first. On failure the joined path goes to stderr and false is returned.
bool save(const QString& folder, const char* name, QSize size, const std::function<void(QPainter&, QSizeF)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QSizeF(size));
    painter.end();
    const QString path = folder + "/" + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Only points right; doubleArrow mirrors it for the backward marks.
QPainterPath triangle(QRectF box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    return path;
}

// Two triangles pointing right (or left) inside box.
void doubleArrow(QPainter& p, QRectF box, bool forward)
{
    // Each of the two triangles takes half of the box width.
    const double w = box.width() / 2;
    for (int i = 0; i < 2; ++i) {
        QRectF part(box.left() + i * w, box.top(), w, box.height());
        QPainterPath path = triangle(part);
        // For backward, each triangle is mirrored about the box's vertical centre line, so x maps
        // to 2 * cx - x. The left half's triangle moves to the right half and faces left.
        if (!forward) {
            QTransform mirror;
            mirror.translate(box.center().x() * 2, 0);
            mirror.scale(-1, 1);
            path = mirror.map(path);
        }
        // fillPath uses only the white brush and no pen, so the triangles have no outline.
        p.fillPath(path, Qt::white);
    }
}

void stepTip(QPainter& p, QSizeF s, bool forward)
{
    QPainterPath back;
    // The 1 px inset keeps the 2 px amber outline inside the image.
    back.addRoundedRect(QRectF(QPointF(1, 1), s - QSizeF(2, 2)), 14, 14);
    p.fillPath(back, QColor(0, 0, 0, 150));
    p.setPen(QPen(Amber, 2));
    p.drawPath(back);
    // The arrows fill the middle half of the tip in both directions.
    doubleArrow(p, QRectF(s.width() * 0.25, s.height() * 0.25, s.width() * 0.5, s.height() * 0.5), forward);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_video_artwork OUTDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;

    ok &= save(folder, "play.png", {136, 135}, [](QPainter& p, QSizeF s) {
        // The disc is the canvas inset 4 px, 128 x 127, and its width gives the shade's radius.
        const QRectF disc(QPointF(4, 4), s - QSizeF(8, 8));
        QRadialGradient shade(disc.center(), disc.width() / 2);
        shade.setColorAt(0, QColor(0, 0, 0, 170));
        shade.setColorAt(1, QColor(0, 0, 0, 110));
        p.setBrush(shade);
        p.setPen(QPen(QColor(255, 255, 255, 220), 5));
        p.drawEllipse(disc);
        // The triangle starts 0.14 of the disc width left of centre and is 0.36 wide, so it
        // reaches 0.22 right of centre and sits a little right of the disc's middle.
        const QRectF tri(disc.center().x() - disc.width() * 0.14, disc.center().y() - disc.height() * 0.22,
                         disc.width() * 0.36, disc.height() * 0.44);
        p.fillPath(triangle(tri), Amber);
    });
    ok &= save(folder, "pause.png", {40, 41}, [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Bars start at 25% and 58% of the width, are 17% wide each, and run from 20% to 80% of
        // the height.
        p.drawRoundedRect(QRectF(s.width() * 0.25, s.height() * 0.2, s.width() * 0.17, s.height() * 0.6), 2, 2);
        p.drawRoundedRect(QRectF(s.width() * 0.58, s.height() * 0.2, s.width() * 0.17, s.height() * 0.6), 2, 2);
    });
    ok &= save(folder, "forward.png", {30, 22}, [](QPainter& p, QSizeF s) {
        // The arrows leave a 2 px margin left and right and 3 px top and bottom.
        doubleArrow(p, QRectF(2, 3, s.width() - 4, s.height() - 6), true);
    });
    ok &= save(folder, "backward.png", {30, 22}, [](QPainter& p, QSizeF s) {
        doubleArrow(p, QRectF(2, 3, s.width() - 4, s.height() - 6), false);
    });
    ok &= save(folder, "forward_tip.png", {99, 61}, [](QPainter& p, QSizeF s) { stepTip(p, s, true); });
    ok &= save(folder, "backward_tip.png", {99, 61}, [](QPainter& p, QSizeF s) { stepTip(p, s, false); });
    ok &= save(folder, "controlbar.png", {795, 58}, [](QPainter& p, QSizeF s) {
        QLinearGradient fade(0, 0, 0, s.height());
        fade.setColorAt(0, QColor(0, 0, 0, 40));
        // The bar darkens downward, with alpha going from 40 to 170.
        fade.setColorAt(1, QColor(0, 0, 0, 170));
        p.fillRect(QRectF(QPointF(0, 0), s), fade);
    });
    ok &= save(folder, "badge.png", {287, 102}, [](QPainter& p, QSizeF s) {
        // A black and an amber stone, and the product's name.
        const double r = s.height() * 0.2;
        // For height 102 the stone radius r is 20.4 px. The amber stone is 1.5r right of and 0.6r
        // above the black one, so it overlaps it, and being drawn second, it lies on top.
        const QPointF black(s.width() * 0.2, s.height() * 0.55);
        const QPointF amber(black.x() + r * 1.5, black.y() - r * 0.6);
        QRadialGradient blackShade(black - QPointF(r * 0.4, r * 0.4), r * 1.6);
        blackShade.setColorAt(0, QColor(90, 90, 90));
        blackShade.setColorAt(1, QColor(10, 10, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(blackShade);
        p.drawEllipse(black, r, r);
        QRadialGradient amberShade(amber - QPointF(r * 0.4, r * 0.4), r * 1.6);
        amberShade.setColorAt(0, Amber.lighter(140));
        amberShade.setColorAt(1, AmberDark);
        p.setBrush(amberShade);
        p.drawEllipse(amber, r, r);
        QFont font;
        font.setPixelSize(static_cast<int>(s.height() * 0.28));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 200));
        // The name fills the right 58% of the badge, centred vertically.
        p.drawText(QRectF(s.width() * 0.42, 0, s.width() * 0.58, s.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8("琥珀围棋"));
    });
    // Exits with 0 only if every save succeeded.
    return ok ? 0 : 1;
}
