// make_shell_artwork OUTDIR: paints the main window's pictures as PNG files under OUTDIR/shell, with the
// board's stones from OUTDIR/stones: the start-up picture (960 x 720 design, painted at one and a half
// times that) and the background of the package download panel (431 x 58 design, painted at twice that).
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The board's own stones (OUTDIR/stones), with a soft shadow; a stone picture that is missing is
// painted flat.
struct Stones {
    QImage black;
    QImage white;
};

void drawStone(QPainter& painter, const Stones& stones, QPointF centre, double radius, bool black)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawEllipse(centre + QPointF(radius * 0.12, radius * 0.18), radius, radius);
    const QImage& picture = black ? stones.black : stones.white;
    const QRectF place(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    if (!picture.isNull()) {
        painter.drawImage(place, picture);
        return;
    }
    painter.setBrush(black ? QColor(25, 25, 25) : QColor(240, 238, 232));
    painter.drawEllipse(place);
}

// A deep amber evening behind a Go board seen from above, a few stones of an opening on it, the
// program's name on the left and room at the lower left for the version label and in the middle for
// the waiting panel.
QImage startPicture(const Stones& stones)
{
    const int w = 1440;
    const int h = 1080;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(0x3B, 0x1A, 0x08));
    sky.setColorAt(0.55, QColor(0x8A, 0x45, 0x10));
    sky.setColorAt(1, QColor(0xD9, 0x8E, 0x2E));
    p.fillRect(image.rect(), sky);

    // Soft glows, like light through amber.
    for (const auto& [x, y, r, alpha] : {std::tuple{0.78, 0.25, 520.0, 90}, std::tuple{0.15, 0.85, 420.0, 60}}) {
        QRadialGradient glow(QPointF(w * x, h * y), r);
        glow.setColorAt(0, QColor(255, 210, 120, alpha));
        glow.setColorAt(1, QColor(255, 210, 120, 0));
        p.fillRect(image.rect(), glow);
    }

    // The board, turned a little, on the right.
    const double side = 660;
    p.save();
    p.translate(w * 0.69, h * 0.47);
    p.rotate(-8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(QRectF(-side / 2 + 18, -side / 2 + 24, side, side), 18, 18);
    QLinearGradient wood(-side / 2, -side / 2, side / 2, side / 2);
    wood.setColorAt(0, QColor(0xF2, 0xC7, 0x7A));
    wood.setColorAt(1, QColor(0xD3, 0x9A, 0x4E));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 18, 18);
    // Grain.
    p.setPen(QPen(QColor(150, 95, 35, 40), 2));
    for (int i = 0; i < 26; ++i) {
        const double y = -side / 2 + 12 + i * (side - 24) / 25;
        QPainterPath grain;
        grain.moveTo(-side / 2 + 6, y);
        grain.cubicTo(-side / 6, y + 9 * std::sin(i), side / 6, y - 9 * std::cos(i), side / 2 - 6, y + 3);
        p.drawPath(grain);
    }
    const int lines = 19;
    const double margin = 36;
    const double cell = (side - 2 * margin) / (lines - 1);
    p.setPen(QPen(QColor(40, 22, 5, 210), 2));
    for (int i = 0; i < lines; ++i) {
        const double at = -side / 2 + margin + i * cell;
        p.drawLine(QPointF(-side / 2 + margin, at), QPointF(side / 2 - margin, at));
        p.drawLine(QPointF(at, -side / 2 + margin), QPointF(at, side / 2 - margin));
    }
    auto point = [&](int col, int row) { return QPointF(-side / 2 + margin + col * cell, -side / 2 + margin + row * cell); };
    p.setBrush(QColor(40, 22, 5));
    p.setPen(Qt::NoPen);
    for (int col : {3, 9, 15})
        for (int row : {3, 9, 15})
            p.drawEllipse(point(col, row), 5, 5);
    const struct {
        int col, row;
        bool black;
    } opening[] = {{15, 3, true}, {3, 15, false}, {16, 15, true}, {3, 2, false}, {14, 16, true}, {5, 3, false},
                   {2, 9, true},  {9, 15, false}, {13, 2, true},  {16, 9, false}, {10, 3, true}};
    for (const auto& stone : opening)
        drawStone(p, stones, point(stone.col, stone.row), cell * 0.48, stone.black);
    p.restore();

    // The name, in the manner of a seal and a brush title.
    QFont title("WenQuanYi Micro Hei");
    title.setPixelSize(112);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(QRectF(84, 214, 560, 150), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("琥珀围棋"));
    p.setPen(QColor(0xFF, 0xE2, 0xA8));
    p.drawText(QRectF(78, 206, 560, 150), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("琥珀围棋"));
    QFont subtitle = title;
    subtitle.setPixelSize(44);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.setPen(QColor(255, 240, 215, 230));
    p.drawText(QRectF(84, 372, 560, 64), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("学生版 · 课程与练习"));
    p.setPen(QPen(QColor(255, 214, 150, 170), 3));
    p.drawLine(QPointF(84, 448), QPointF(470, 448));
    // The seal.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB2, 0x22, 0x22));
    p.drawRoundedRect(QRectF(486, 428, 46, 46), 6, 6);
    QFont seal = title;
    seal.setPixelSize(30);
    p.setFont(seal);
    p.setPen(QColor(255, 236, 220));
    p.drawText(QRectF(486, 428, 46, 46), Qt::AlignCenter, QString::fromUtf8("棋"));
    return image;
}

// 862 x 116: a dark amber bar with rounded ends and a thin bright rim, the text and the progress bar of
// the panel lie over it.
QImage downloadPanel()
{
    const int w = 862;
    const int h = 116;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, QColor(0x6B, 0x33, 0x0C, 235));
    body.setColorAt(1, QColor(0x3E, 0x1C, 0x06, 235));
    p.setBrush(body);
    p.setPen(QPen(QColor(255, 205, 130, 200), 3));
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 26, 26);
    p.setPen(QPen(QColor(255, 230, 180, 60), 2));
    p.drawLine(QPointF(30, 10), QPointF(w - 30, 10));
    return image;
}

bool save(const QImage& image, const std::filesystem::path& path)
{
    if (image.save(QString::fromStdString(path.string())))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "shell";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path stoneFolder = std::filesystem::path(argv[1]) / "stones";
    const Stones stones{QImage(QString::fromStdString((stoneFolder / "black.png").string())),
                        QImage(QString::fromStdString((stoneFolder / "white.png").string()))};
    bool ok = save(startPicture(stones), folder / "startup.png");
    ok = save(downloadPanel(), folder / "download_panel.png") && ok;
    return ok ? 0 : 1;
}
