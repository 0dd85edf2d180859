#pragma once
// Small picture and text controls of the practice screen: a stretched picture, the rotated chapter
// title, the mascot with its two looping strip animations, and the option button of the choice panel.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

namespace client::practice {

// A picture stretched over the control; it lets the mouse through.
class PictureBox final : public QWidget {
public:
    explicit PictureBox(QWidget* parent);
    const QImage& picture() const { return picture_; }
    void setPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// Text drawn from the top centre of the control, turned by an angle about the control's centre.
class TitleText final : public QWidget {
public:
    explicit TitleText(QWidget* parent);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QColor colour() const { return colour_; }
    void setColour(QColor colour);
    double angle() const { return angle_; }
    void setAngle(double degrees);
    // The title's size. A title too wide for its box is written on one line a little smaller (down to
    // three quarters of the size), else on more lines, as small as it must to fit the box.
    void setPixelSize(double size);
    // The font the title is written in, and where the text stands (before the rotation).
    QFont shownFont() const;
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The font and the alignment and wrapping flags the title is written with.
    std::pair<QFont, int> shownLayout() const;

    QString text_;
    double pixelSize_ = 26;
    QColor colour_;
    double angle_ = 0;
};

// The mascot: two strip animations (frames side by side), each looping over 0.8 s while it runs. The
// first running one shows.
class MascotPicture final : public QWidget {
public:
    static constexpr int kLoopMs = 800;

    explicit MascotPicture(QWidget* parent);
    // Strip 0 or 1: a picture of count frames; a strip without frames shows nothing.
    void setStrip(int index, QImage strip, int count);
    void setRunning(int index, bool running);
    bool running(int index) const;
    int frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Strip {
        QImage picture;
        int count = 0;
        bool running = false;
    };
    const Strip* shown() const;
    void restart();

    Strip strips_[2];
    QTimer timer_;
    int frame_ = 0;
};

// An option of the choice panel: its picture turns to the pressed picture in 0.2 s when chosen.
class OptionButton final : public QWidget {
public:
    static constexpr int kPressMs = 200;

    explicit OptionButton(QWidget* parent);
    void setPictures(QImage normal, QImage pressed);
    // Runs the change to the pressed picture (forwards) or back to the normal one.
    void setPressed(bool pressed);
    bool pressed() const { return pressed_; }
    double level() const { return level_; }

    // A left button pressed and released over the control.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage normal_;
    QImage pressedPicture_;
    QVariantAnimation fade_;
    double level_ = 0;
    bool pressed_ = false;
    bool down_ = false;
};

}  // namespace client::practice
