/*
 * Wraps a QImage kept in premultiplied ARGB32: new bitmaps are made transparent at a checked size,
 * and picture files are size-checked from their header before being decoded.
 */
#include "platform/gui/Bitmap.h"

#include <QImageReader>

namespace platform::gui {

namespace {

// Sides below 1 give a null image, not an error; a null QImage after construction means the pixels
// could not be allocated.
QImage transparentImage(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    if (width > kMaxBitmapSide || height > kMaxBitmapSide)
        throw BitmapError("bitmap too large: " + std::to_string(width) + " x " + std::to_string(height));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw BitmapError("out of memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height));
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

Bitmap::Bitmap(int width, int height) : image_(transparentImage(width, height)) {}

// Other formats are converted once here, so drawing code can count on premultiplied ARGB32; a null
// image stays null.
Bitmap::Bitmap(QImage image)
    : image_(image.isNull() ? QImage() : std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
}

Bitmap Bitmap::fromFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // size() comes from the header alone, so an oversized picture is refused before decoding; an
    // unknown size skips the check.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxBitmapSide || size.height() > kMaxBitmapSide))
        throw BitmapError("picture too large: " + path);
    QImage image = reader.read();
    if (image.isNull())
        throw BitmapError("cannot read picture " + path + ": " + reader.errorString().toStdString());
    return Bitmap(std::move(image));
}

void Bitmap::setSize(int width, int height)
{
    // The old pixels are discarded, not scaled.
    image_ = transparentImage(width, height);
}

}  // namespace platform::gui
