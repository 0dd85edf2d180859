#include "client/shell/HoverImage.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/shell/DesignLayout.h"
#include "platform/gui/ErrorReport.h"

namespace client {

HoverImage::HoverImage(QWidget* parent, int fadeMilliseconds)
    : QWidget(parent), fadeMilliseconds_(std::max(1, fadeMilliseconds))
{
    setCursor(Qt::PointingHandCursor);
    fade_.setEasingCurve(QEasingCurve::Linear);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toDouble();
        update();
    });
}

void HoverImage::setPictures(QImage normal, QImage hover)
{
    normal_ = std::move(normal);
    hover_ = std::move(hover);
    update();
}

void HoverImage::setKeepShape(bool keep)
{
    keepShape_ = keep;
    update();
}

QRectF HoverImage::pictureRect() const
{
    return keepShape_ ? fittedToShape(rect(), normal_.size()) : QRectF(rect());
}

void HoverImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = pictureRect();
    if (!normal_.isNull() && level_ < 1.0) {
        painter.setOpacity(1.0);
        painter.drawImage(area, normal_);
    }
    if (!hover_.isNull() && level_ > 0.0) {
        painter.setOpacity(level_);
        painter.drawImage(area, hover_);
    }
}

void HoverImage::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    fadeTo(1.0);
}

void HoverImage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fadeTo(0.0);
}

void HoverImage::fadeTo(double level)
{
    fade_.stop();
    // A fade that reverses half-way takes only the time the rest of the way needs.
    const double distance = std::abs(level - level_);
    if (distance <= 0.0)
        return;
    fade_.setStartValue(level_);
    fade_.setEndValue(level);
    fade_.setDuration(std::max(1, static_cast<int>(std::lround(fadeMilliseconds_ * distance))));
    fade_.start();
}

void HoverImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    event->accept();
}

void HoverImage::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!std::exchange(pressed_, false) || !rect().contains(event->position().toPoint()))
        return;
    // Copies: a hook may replace the one that is running.
    const std::function<void()> mouseUp = onMouseUp;
    const std::function<void()> click = event->button() == Qt::LeftButton ? onClick : std::function<void()>();
    if (mouseUp)
        platform::gui::runGuarded("MouseUp", mouseUp);
    if (click)
        platform::gui::runGuarded("Click", click);
}

}  // namespace client
