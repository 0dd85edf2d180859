#pragma once
// The video lesson's own small controls: the fading marks and the surface that takes clicks above the
// picture.

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "platform/gui/ErrorReport.h"

namespace client::study {

inline constexpr int FadeMilliseconds = 1000;

// A mark that takes no clicks and, when flashed, appears at full opacity and fades out over a second.
class FadingMark final : public QWidget {
public:
    FadingMark(QWidget* parent, QImage image, QString text = {})
        : QWidget(parent), image_(std::move(image)), text_(std::move(text))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fade_.setDuration(FadeMilliseconds);
        fade_.setStartValue(1.0);
        fade_.setEndValue(0.0);
        QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
        QObject::connect(&fade_, &QVariantAnimation::finished, this, [this] { hide(); });
        hide();
    }

    void flash()
    {
        fade_.stop();
        opacity_ = 1;
        show();
        raise();
        fade_.start();
    }
    double opacity() const { return opacity_; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        if (!image_.isNull())
            painter.drawImage(rect(), image_);
        if (!text_.isEmpty()) {
            painter.fillRect(rect(), Qt::black);
            painter.setPen(Qt::white);
            painter.setFont(font());
            painter.drawText(rect(), Qt::AlignCenter, text_);
        }
    }

private:
    QImage image_;
    QString text_;
    double opacity_ = 1;
    QVariantAnimation fade_;
};

// The transparent surface above the picture. A double click arrives as a click, the double click and
// a release: the release after a double click is no click of its own.
class ClickSurface final : public QWidget {
public:
    explicit ClickSurface(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onMove;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click = pressed_ && !afterDoubleClick_ && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        pressed_ = false;
        afterDoubleClick_ = false;
        if (click)
            run("Rectangle3Click", onClick);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        afterDoubleClick_ = true;
        run("Rectangle3DblClick", onDoubleClick);
    }
    void mouseMoveEvent(QMouseEvent*) override { run("Rectangle3MouseMove", onMove); }

private:
    static void run(const char* operation, const std::function<void()>& hook)
    {
        auto call = hook;
        if (call)
            platform::gui::runGuarded(operation, call);
    }

    bool pressed_ = false;
    bool afterDoubleClick_ = false;
};

}  // namespace client::study
