#pragma once
// An off-screen picture: what the board draws into, the board wood and the stone pictures. Pixels are
// premultiplied ARGB; a new bitmap is transparent.

#include <QImage>

#include <stdexcept>
#include <string>

namespace platform::gui {

class BitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest side of a bitmap; a larger request is refused rather than allocated.
constexpr int kMaxBitmapSide = 16384;

class Bitmap {
public:
    Bitmap() = default;
    // A transparent bitmap; sides below 1 give an empty bitmap. Throws BitmapError above kMaxBitmapSide.
    Bitmap(int width, int height);
    explicit Bitmap(QImage image);

    // Reads a picture file (PNG, JPEG, ...); throws BitmapError when it is missing or unreadable.
    static Bitmap fromFile(const std::string& path);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool isEmpty() const { return image_.isNull(); }
    // Takes a new size; the content becomes transparent.
    void setSize(int width, int height);

    const QImage& image() const { return image_; }
    QImage& image() { return image_; }

private:
    QImage image_;
};

// Copies source into target when there is a source; a null source leaves target as it was.
inline void AssignBitmap(const Bitmap* source, Bitmap& target)
{
    if (source != nullptr) target = *source;
}

}  // namespace platform::gui
