/*
 * Paints the sample course's pictures into offscreen QImages with QPainter, then turns each one
 * into encoded file bytes through encode. paintTile builds a class tile in layers: a card coloured
 * by seed, a wooden board corner, up to eight stones from a fixed move list, and the name band.
 * classTilePng and tileAnimationFramePng differ only in how many stones they ask for. writeName
 * shrinks its font until the text fits the band that tileNameBand defines. The skin panel,
 * feedback frames and code picture are separate painters that share only encode.
 */
#include "tools/server/SamplePictures.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace server {

namespace {

// Saves into an in-memory QBuffer, with -1 leaving the quality to Qt. The string is built with an
// explicit length, so zero bytes inside the PNG or JPEG data are kept.
std::string encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QColor tileColour(int seed) {
    static const QColor colours[] = {QColor(0x3a, 0x7b, 0xd5), QColor(0xe0, 0x6c, 0x4f), QColor(0x4c, 0xaf, 0x73),
                                     QColor(0x9b, 0x59, 0xb6), QColor(0xf0, 0xa2, 0x30), QColor(0x2e, 0x9c, 0xa6)};
    // The cast to unsigned keeps a negative seed from giving a negative index. For example, seed 7
    // gives 7 % 6 = 1, the second colour.
    return colours[static_cast<unsigned>(seed) % (sizeof colours / sizeof colours[0])];
}

void paintStone(QPainter& painter, QPointF centre, double radius, bool black) {
    QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
    shade.setColorAt(0, black ? QColor(0x70, 0x70, 0x70) : QColor(0xff, 0xff, 0xff));
    shade.setColorAt(1, black ? QColor(0x10, 0x10, 0x10) : QColor(0xc8, 0xc8, 0xc0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);
}

// Writes text in white, with a soft shadow, as large as fits the band (on several lines when it must).
void writeName(QPainter& painter, const QRectF& band, const QString& text) {
    // Leaves an 8% margin on every side. On the default 258x178 tile the band is 77.4x71.2, so the
    // room is about 65.0x59.8.
    const QRectF room = band.adjusted(band.width() * 0.08, band.height() * 0.08, -band.width() * 0.08, -band.height() * 0.08);
    const int flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    QFont font = painter.font();
    // Starts at the room's height, 59 px on the default tile, and steps down until the wrapped
    // bounding box fits. The loop stops at 6 px even if the text still does not fit.
    int size = static_cast<int>(room.height());
    for (; size > 6; --size) {
        font.setPixelSize(size);
        const QRectF needed = QFontMetricsF(font).boundingRect(room, flags, text);
        if (needed.width() <= room.width() && needed.height() <= room.height()) break;
    }
    font.setPixelSize(size);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 90));
    // The translucent shadow is drawn first, 1.5 px down and right, so the white text then covers
    // most of it.
    painter.drawText(room.translated(1.5, 1.5), flags, text);
    painter.setPen(Qt::white);
    painter.drawText(room, flags, text);
}

}  // namespace

QRectF tileNameBand(int width, int height) { return {width * 0.06, height * 0.3, width * 0.3, height * 0.4}; }

namespace {

// The tile: coloured card, a wooden board corner on the right, the first stones of a joseki, and the
// class's name in the light band on the left.
QImage paintTile(int seed, int stones, int width, int height, const std::string& name) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor base = tileColour(seed);
    QLinearGradient card(0, 0, 0, height);
    card.setColorAt(0, base.lighter(130));
    card.setColorAt(1, base.darker(115));
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 16, 16);

    // The board is sized from the height alone. On 258x178 a cell is 22.25 px, and the board is
    // 142.4 px square from x = 108.4 to 250.8.
    const double cell = height / 8.0;
    const QRectF board(width * 0.42, cell * 0.8, cell * 6.4, cell * 6.4);
    QLinearGradient wood(board.topLeft(), board.bottomRight());
    wood.setColorAt(0, QColor(0xe8, 0xc0, 0x7a));
    wood.setColorAt(1, QColor(0xc9, 0x97, 0x4c));
    painter.setBrush(wood);
    painter.drawRoundedRect(board, 6, 6);
    painter.setPen(QPen(QColor(0x4a, 0x32, 0x18), 1.2));
    // Draws six lines each way, starting 0.7 cell in and running to the board's right and bottom
    // edges, so the grid reads as a cut-off corner.
    for (int i = 0; i < 6; ++i) {
        double offset = cell * (0.7 + i);
        painter.drawLine(QPointF(board.left() + cell * 0.7, board.top() + offset),
                         QPointF(board.right(), board.top() + offset));
        painter.drawLine(QPointF(board.left() + offset, board.top() + cell * 0.7),
                         QPointF(board.left() + offset, board.bottom()));
    }
    static const int moves[][2] = {{3, 2}, {2, 4}, {4, 4}, {1, 2}, {2, 1}, {4, 1}, {3, 3}, {1, 3}};
    // Capped at 8, the length of moves. Even indexes are black, so black plays first.
    for (int i = 0; i < stones && i < 8; ++i) {
        QPointF centre(board.left() + cell * (0.7 + moves[i][0]), board.top() + cell * (0.7 + moves[i][1]));
        paintStone(painter, centre, cell * 0.46, i % 2 == 0);
    }
    // A light band on the left where the tile's title goes.
    const QRectF band = tileNameBand(width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawRoundedRect(band, 10, 10);
    if (!name.empty()) writeName(painter, band, QString::fromStdString(name));
    return image;
}

}  // namespace

std::string classTilePng(int seed, const std::string& name, int width, int height) {
    return encode(paintTile(seed, 5, width, height, name), "PNG");
}

std::string tileAnimationFramePng(int seed, int index, int count, const std::string& name, int width, int height) {
    // Spreads 1 to 8 stones over the frames. With count 4: index 0 gives 1, index 2 gives 1 + 14/3
    // = 5, index 3 gives 8. A single frame shows all 8.
    int stones = count <= 1 ? 8 : 1 + index * 7 / (count - 1);
    return encode(paintTile(seed, stones, width, height, name), "PNG");
}

std::string skinPanelPng(std::uint32_t argb, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = QColor::fromRgba(argb);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, colour.lighter(120));
    fill.setColorAt(1, colour);
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(255, 255, 255, 180), 3));
    // Inset by half the 3 px pen width, so the border stays inside the image.
    painter.drawRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), 14, 14);
    return encode(image, "PNG");
}

std::string feedbackFramePng(bool right, int set, int frame, int frames) {
    const int size = 200;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scale runs from 0.55 at frame 0 up to 1.0 at frame == frames. The max keeps frames = 0 from
    // dividing by zero.
    const double grow = 0.55 + 0.45 * frame / std::max(frames, 1);
    painter.translate(size / 2.0, size / 2.0);
    // Sways within ±6 degrees following the sine of frame + set, turning the opposite way for a
    // tick and a cross.
    painter.rotate((right ? -1 : 1) * 6.0 * std::sin(frame + set));
    painter.scale(grow, grow);
    QColor colour = right ? QColor::fromHsv((100 + set * 12) % 360, 200, 210) : QColor::fromHsv(set * 6, 210, 225);
    painter.setPen(QPen(colour.darker(130), 8));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QPointF(0, 0), 85, 85);
    QPen mark(colour, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    if (right) {
        QPainterPath tick;
        tick.moveTo(-45, 0);
        tick.lineTo(-12, 33);
        tick.lineTo(48, -35);
        painter.drawPath(tick);
    } else {
        painter.drawLine(QPointF(-38, -38), QPointF(38, 38));
        painter.drawLine(QPointF(38, -38), QPointF(-38, 38));
    }
    return encode(image, "PNG");
}

std::string officialCodeJpeg(int size) {
    const int modules = 25;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Adds a two-module white margin on each side. With size 258 a module is 258 / 29 ≈ 8.9 px.
    const double module = size / (modules + 4.0);
    auto dark = [&](int x, int y) {
        painter.fillRect(QRectF((x + 2) * module, (y + 2) * module, module, module), Qt::black);
    };
    auto finder = [&](int left, int top) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (x == 0 || y == 0 || x == 6 || y == 6 || (x >= 2 && x <= 4 && y >= 2 && y <= 4)) dark(left + x, top + y);
    };
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    // A fixed xorshift seed makes every call draw the same pattern.
    std::uint32_t state = 0x2545F491u;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The 8x8 zones cover each finder and its white separator. The state still advances on
            // skipped cells, so the cells outside keep their sequence.
            bool inFinder = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            if (!inFinder && (state & 1)) dark(x, y);
        }
    }
    // Painting is ended before encoding, so all drawing is in the image when it is saved.
    painter.end();
    return encode(image, "JPG", 90);
}

}  // namespace server
