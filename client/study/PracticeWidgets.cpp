#include "client/study/PracticeWidgets.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "client/shell/DesignLayout.h"
#include "platform/gui/ErrorReport.h"

namespace client::practice {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureBox::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), picture_);
}

TitleText::TitleText(QWidget* parent) : QWidget(parent), colour_(QColor::fromRgba(0xFF80520F))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TitleText::setText(const QString& text)
{
    text_ = text;
    update();
}

void TitleText::setColour(QColor colour)
{
    colour_ = colour;
    update();
}

void TitleText::setAngle(double degrees)
{
    angle_ = degrees;
    update();
}

namespace {
constexpr int kTitleLineFlags = Qt::AlignTop | Qt::AlignHCenter;
constexpr int kTitleFlags = kTitleLineFlags | Qt::TextWordWrap;
constexpr double kSmallestLineTitle = 0.75;
}  // namespace

void TitleText::setPixelSize(double size)
{
    pixelSize_ = size;
    update();
}

std::pair<QFont, int> TitleText::shownLayout() const
{
    QFont shown = font();
    const int oneLine = fittedPixelSize(shown, text_, size(), kTitleLineFlags, pixelSize_);
    if (oneLine >= kSmallestLineTitle * pixelSize_) {
        shown.setPixelSize(oneLine);
        return {shown, kTitleLineFlags};
    }
    shown.setPixelSize(fittedPixelSize(shown, text_, size(), kTitleFlags, pixelSize_));
    return {shown, kTitleFlags};
}

QFont TitleText::shownFont() const
{
    return shownLayout().first;
}

QRectF TitleText::textRect() const
{
    const auto [shown, flags] = shownLayout();
    return QFontMetricsF(shown).boundingRect(QRectF(rect()), flags, text_);
}

void TitleText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(angle_);
    painter.translate(-centre);
    const auto [shown, flags] = shownLayout();
    painter.setPen(colour_);
    painter.setFont(shown);
    painter.drawText(QRectF(rect()), flags, text_);
}

MascotPicture::MascotPicture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        platform::gui::runGuarded("BitmapListAnimation", [this] {
            const Strip* strip = shown();
            frame_ = strip && strip->count > 0 ? (frame_ + 1) % strip->count : 0;
            update();
        });
    });
}

void MascotPicture::setStrip(int index, QImage strip, int count)
{
    if (index < 0 || index > 1)
        return;
    strips_[index].picture = std::move(strip);
    strips_[index].count = std::max(0, count);
    restart();
}

void MascotPicture::setRunning(int index, bool running)
{
    if (index < 0 || index > 1 || strips_[index].running == running)
        return;
    strips_[index].running = running;
    restart();
}

bool MascotPicture::running(int index) const
{
    return index >= 0 && index <= 1 && strips_[index].running;
}

const MascotPicture::Strip* MascotPicture::shown() const
{
    for (const Strip& strip : strips_)
        if (strip.running && strip.count > 0 && !strip.picture.isNull())
            return &strip;
    return nullptr;
}

void MascotPicture::restart()
{
    frame_ = 0;
    const Strip* strip = shown();
    if (strip)
        timer_.start(std::max(1, kLoopMs / strip->count));
    else
        timer_.stop();
    update();
}

void MascotPicture::paintEvent(QPaintEvent*)
{
    const Strip* strip = shown();
    if (!strip)
        return;
    const int frameWidth = strip->picture.width() / strip->count;
    if (frameWidth <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), strip->picture,
                      QRectF(frameWidth * frame_, 0, frameWidth, strip->picture.height()));
}

OptionButton::OptionButton(QWidget* parent) : QWidget(parent)
{
    fade_.setDuration(kPressMs);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toDouble();
        update();
    });
}

void OptionButton::setPictures(QImage normal, QImage pressed)
{
    normal_ = std::move(normal);
    pressedPicture_ = std::move(pressed);
    update();
}

void OptionButton::setPressed(bool pressed)
{
    pressed_ = pressed;
    fade_.stop();
    fade_.setStartValue(level_);
    fade_.setEndValue(pressed ? 1.0 : 0.0);
    fade_.start();
}

void OptionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    if (!normal_.isNull() && level_ < 1) {
        painter.setOpacity(1 - level_);
        painter.drawImage(area, normal_);
    }
    if (!pressedPicture_.isNull() && level_ > 0) {
        painter.setOpacity(level_);
        painter.drawImage(area, pressedPicture_);
    }
}

void OptionButton::mousePressEvent(QMouseEvent* event)
{
    down_ = event->button() == Qt::LeftButton;
    event->accept();
}

void OptionButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = down_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    down_ = false;
    event->accept();
    if (!click || !onClick)
        return;
    const std::function<void()> handler = onClick;
    platform::gui::runGuarded("img_answerClick", handler);
}

}  // namespace client::practice
