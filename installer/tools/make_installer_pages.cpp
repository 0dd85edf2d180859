// make_installer_pages OUTDIR: paints the installer's three page pictures (504 x 365: welcome, folder,
// finish) and the product icon as PNG files. assets/installer/ holds its output.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <random>

namespace {

constexpr int kWidth = 504;
constexpr int kHeight = 365;

void paintStone(QPainter& painter, QPointF centre, double radius, bool black)
{
    QRadialGradient shine(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 1.3);
    if (black) {
        shine.setColorAt(0, QColor(0x6a, 0x6a, 0x6a));
        shine.setColorAt(0.45, QColor(0x20, 0x20, 0x22));
        shine.setColorAt(1, QColor(0x05, 0x05, 0x05));
    } else {
        shine.setColorAt(0, QColor(0xff, 0xff, 0xff));
        shine.setColorAt(0.6, QColor(0xec, 0xea, 0xe4));
        shine.setColorAt(1, QColor(0xb8, 0xb4, 0xac));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(centre + QPointF(radius * 0.12, radius * 0.15), radius, radius);
    painter.setBrush(shine);
    painter.drawEllipse(centre, radius, radius);
}

// A corner of a Go board with a few stones, its grid running off the page's right edge.
void paintBoardCorner(QPainter& painter, QRectF area, int seed)
{
    QLinearGradient wood(area.topLeft(), area.bottomRight());
    wood.setColorAt(0, QColor(0xe8, 0xb8, 0x6a));
    wood.setColorAt(1, QColor(0xcf, 0x98, 0x4c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(wood);
    painter.drawRoundedRect(area, 10, 10);
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> grain(0, 1);
    for (int i = 0; i < 40; ++i) {
        const double y = area.top() + grain(rng) * area.height();
        painter.setPen(QPen(QColor(0x9a, 0x62, 0x2a, 24 + static_cast<int>(grain(rng) * 30)), 1 + grain(rng) * 2));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y + grain(rng) * 10 - 5));
    }
    const double cell = 24;
    const QPointF origin = area.topLeft() + QPointF(cell, cell);
    painter.setPen(QPen(QColor(0x3a, 0x26, 0x10), 1.2));
    const int lines = static_cast<int>((area.width() - cell) / cell);
    const int rows = static_cast<int>((area.height() - cell) / cell);
    for (int i = 0; i <= lines; ++i)
        painter.drawLine(origin + QPointF(i * cell, 0), origin + QPointF(i * cell, rows * cell));
    for (int j = 0; j <= rows; ++j)
        painter.drawLine(origin + QPointF(0, j * cell), origin + QPointF(lines * cell, j * cell));
    painter.setBrush(QColor(0x3a, 0x26, 0x10));
    painter.drawEllipse(origin + QPointF(3 * cell, 3 * cell), 3, 3);
    const int stones[][3] = {{3, 2, 1}, {2, 3, 0}, {4, 3, 1}, {3, 4, 0}, {5, 2, 0}, {2, 5, 1}, {4, 5, 1}, {5, 4, 0}};
    for (const auto& stone : stones) {
        if (stone[0] <= lines && stone[1] <= rows)
            paintStone(painter, origin + QPointF(stone[0] * cell, stone[1] * cell), cell * 0.47, stone[2] == 1);
    }
}

QImage page(const QString& title, const QString& line1, const QString& line2, int seed, bool folderPanel)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0xfb, 0xf3, 0xe4));
    sky.setColorAt(1, QColor(0xf0, 0xd9, 0xae));
    painter.fillRect(image.rect(), sky);

    // A band of amber across the top, the product's colour.
    QLinearGradient amber(0, 0, kWidth, 0);
    amber.setColorAt(0, QColor(0xc8, 0x6a, 0x12));
    amber.setColorAt(1, QColor(0xe9, 0xa2, 0x3b));
    painter.fillRect(QRect(0, 0, kWidth, 6), amber);

    paintBoardCorner(painter, QRectF(330, 40, 200, folderPanel ? 132 : 230), seed);

    painter.setPen(QColor(0x5a, 0x32, 0x0a));
    QFont big("WenQuanYi Micro Hei");
    big.setPixelSize(30);
    big.setBold(true);
    painter.setFont(big);
    painter.drawText(QRectF(36, 50, 290, 44), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.fillRect(QRectF(38, 100, 60, 3), amber);

    QFont body("WenQuanYi Micro Hei");
    body.setPixelSize(15);
    painter.setFont(body);
    painter.setPen(QColor(0x4a, 0x3a, 0x2a));
    painter.drawText(QRectF(38, 118, folderPanel ? 290 : 280, 44), Qt::AlignLeft | Qt::TextWordWrap, line1);
    painter.drawText(QRectF(38, 166, folderPanel ? 420 : 280, 60), Qt::AlignLeft | Qt::TextWordWrap, line2);

    if (folderPanel) {
        painter.setPen(QPen(QColor(0xc8, 0x9a, 0x5a), 1));
        painter.setBrush(QColor(255, 255, 255, 150));
        painter.drawRoundedRect(QRectF(66, 180, 420, 46), 8, 8);
        painter.setPen(QColor(0x4a, 0x3a, 0x2a));
        QFont small("WenQuanYi Micro Hei");
        small.setPixelSize(13);
        painter.setFont(small);
        painter.drawText(QRectF(38, 194, 40, 20), Qt::AlignLeft | Qt::AlignVCenter, "位置");
    }

    // The button strip.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5a, 0x32, 0x0a, 28));
    painter.drawRect(QRectF(0, kHeight - 62, kWidth, 62));
    painter.setPen(QColor(0x8a, 0x6a, 0x4a));
    QFont note("WenQuanYi Micro Hei");
    note.setPixelSize(12);
    painter.setFont(note);
    painter.drawText(QRectF(20, kHeight - 42, 220, 22), Qt::AlignLeft | Qt::AlignVCenter, "琥珀围棋（学生版）");
    painter.end();
    return image;
}

QImage icon()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient amber(0, 0, 256, 256);
    amber.setColorAt(0, QColor(0xf2, 0xb4, 0x4c));
    amber.setColorAt(1, QColor(0xc0, 0x62, 0x10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(amber);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    painter.setPen(QPen(QColor(0x5a, 0x32, 0x0a, 150), 5));
    for (int i = 0; i < 3; ++i) {
        painter.drawLine(QPointF(60 + i * 68, 40), QPointF(60 + i * 68, 216));
        painter.drawLine(QPointF(40, 60 + i * 68), QPointF(216, 60 + i * 68));
    }
    paintStone(painter, QPointF(128, 128), 50, true);
    paintStone(painter, QPointF(196, 196), 40, false);
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_installer_pages OUTDIR\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    const bool ok =
        page("欢迎安装", "琥珀围棋学生版：课程、讲解与习题，陪你一步步下好围棋。",
             "点击“下一步”选择安装位置，或点击“退出安装”离开。", 1, false)
            .save(out + "welcome.png") &&
        page("选择安装位置", "程序将安装到下面的文件夹中。", "", 2, true).save(out + "folder.png") &&
        page("安装完成", "琥珀围棋学生版已经安装好了。",
             "点击“完成”启动程序，同时在桌面和应用程序菜单中添加它的快捷方式。", 3, false)
            .save(out + "finish.png") &&
        icon().save(out + "amber_reader.png");
    if (!ok) {
        std::fprintf(stderr, "make_installer_pages: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
