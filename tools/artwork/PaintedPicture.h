#pragma once
// Shared by the artwork programs: paints a transparent picture of a given size and saves it as a PNG.

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <functional>

namespace artwork {

// Paints folder/name at size with paint (antialiased, on transparent); false, with a line on stderr,
// when the file cannot be written.
inline bool savePainted(const QString& folder, const QString& name, QSize size,
                        const std::function<void(QPainter&, QSizeF)>& paint)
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

}  // namespace artwork
