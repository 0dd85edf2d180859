#pragma once
// A picture control that cross-fades to its hover picture while the pointer is over it and back when
// the pointer leaves, the way the screens' picture buttons behave. Pictures are stretched over the
// control, or drawn in their own proportions when asked (a round button in a box that the window's
// shape stretches). Its hooks run guarded: an exception is reported and never reaches the event loop.

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace client {

class HoverImage : public QWidget {
public:
    // fadeMilliseconds: the length of the cross-fade in either direction.
    HoverImage(QWidget* parent, int fadeMilliseconds);

    void setPictures(QImage normal, QImage hover);
    const QImage& normalPicture() const { return normal_; }
    const QImage& hoverPicture() const { return hover_; }
    // How far the hover picture has faded in: 0 normal, 1 hover.
    double hoverLevel() const { return level_; }
    int fadeMilliseconds() const { return fadeMilliseconds_; }
    // Draws the pictures in the proportions of the normal picture, centred, in place of stretching them.
    void setKeepShape(bool keep);
    // Where the pictures are drawn, in the control's coordinates.
    QRectF pictureRect() const;

    // A left button pressed and released over the control.
    std::function<void()> onClick;
    // Any button released over the control after it was pressed there.
    std::function<void()> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fadeTo(double level);

    QImage normal_;
    QImage hover_;
    double level_ = 0;
    int fadeMilliseconds_;
    QVariantAnimation fade_;
    bool pressed_ = false;
    bool keepShape_ = false;
};

}  // namespace client
