#include "client/browser/BrowserWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "platform/gui/ErrorReport.h"

namespace client {

QImage browserPicture(const char* name)
{
    return QImage(QString("assets:") + name);
}

HoverImage* pictureButton(QWidget* parent, const char* normal, const char* hover)
{
    auto* button = new HoverImage(parent, 200);
    button->setPictures(browserPicture(normal), browserPicture(hover));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

TipPanel::TipPanel(QWidget* parent) : QWidget(parent), label_(new QLabel(this))
{
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet("color: white; background: transparent;");
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFontPixels(18);
    timer_.setSingleShot(true);
    timer_.setInterval(kAutoHideMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { platform::gui::runGuarded("Timer1Timer", [this] { hide(); }); });
    hide();
}

void TipPanel::ShowTip(const std::string& text, bool autoHide)
{
    label_->setText(QString::fromStdString(text));
    raise();
    show();
    repaint();
    if (autoHide)
        timer_.start();
    else
        timer_.stop();
}

std::string TipPanel::text() const
{
    return label_->text().toStdString();
}

void TipPanel::setFontPixels(double size)
{
    setFontPixelSize(*label_, size);
}

void TipPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.9);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), 15, 15);
    painter.fillPath(strip, QColor(0xFF, 0x7F, 0x50));
}

void TipPanel::resizeEvent(QResizeEvent*)
{
    label_->setGeometry(rect());
}

LoadingPanel::LoadingPanel(QWidget* parent, const std::string& text)
    : QWidget(parent), text_(text), picture_(browserPicture("browser/loading.png"))
{
    spin_.setInterval(50);
    QObject::connect(&spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
    hide();
}

void LoadingPanel::Start()
{
    raise();
    show();
    spin_.start();
}

void LoadingPanel::Stop()
{
    spin_.stop();
    hide();
}

std::string LoadingPanel::text() const
{
    return text_;
}

void LoadingPanel::setText(const std::string& text)
{
    text_ = text;
    update();
}

void LoadingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!picture_.isNull())
        painter.drawImage(QRectF(rect()), picture_);
    else
        painter.fillRect(rect(), QColor(0, 0, 0, 120));
    // The indicator and the text below it scale with the panel's design size 792 x 253.
    const double m = std::min(width() / 792.0, height() / 253.0);
    const double side = 100 * m;
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2 - 20 * m, side, side);
    painter.setPen(QPen(QColor(0x75, 0xC3, 0xEC), std::max(2.0, 8 * m), Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring.adjusted(side / 8, side / 8, -side / 8, -side / 8), -angle_ * 16, 270 * 16);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(25 * m)));
    painter.setFont(font);
    painter.drawText(QRectF(0, ring.bottom(), width(), 40 * m + 10), Qt::AlignCenter, QString::fromStdString(text_));
}

ClickText::ClickText(QWidget* parent, const QString& text, QColor colour, QColor hover)
    : QLabel(text, parent), colour_(colour), hover_(hover)
{
    setCursor(Qt::PointingHandCursor);
    paintColour(colour_);
}

void ClickText::setColour(QColor colour)
{
    colour_ = colour;
    paintColour(colour);
}

void ClickText::paintColour(QColor colour)
{
    setStyleSheet(QString("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
}

void ClickText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    auto handler = onClick;
    platform::gui::runGuarded("ClickText.onClick", [&handler] {
        if (handler)
            handler();
    });
}

void ClickText::enterEvent(QEnterEvent*)
{
    if (hover_.isValid())
        paintColour(hover_);
}

void ClickText::leaveEvent(QEvent*)
{
    paintColour(colour_);
}

}  // namespace client
