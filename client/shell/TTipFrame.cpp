#include "client/shell/TTipFrame.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "client/shell/TipLayout.h"
#include "platform/gui/ErrorReport.h"

namespace client {

namespace {

// A filled rectangle with rounded corners, optionally translucent.
class FilledRect final : public QWidget {
public:
    FilledRect(QWidget* parent, QColor colour, double radius, double opacity = 1.0)
        : QWidget(parent), colour_(colour), radius_(radius), opacity_(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor colour_;
    double radius_;
    double opacity_;
};

QImage picture(const char* name)
{
    return QImage(QString("assets:shell/") + name);
}

constexpr int kZoomDelayMs = 100;
constexpr int kZoomMs = 100;
constexpr double kZoomStartScale = 0.01;
constexpr int kHoverFadeMs = 200;

}  // namespace

TTipFrame::TTipFrame(QWidget* parent) : QWidget(parent)
{
    resize(static_cast<int>(tiplayout::kDesignWidth), static_cast<int>(tiplayout::kDesignHeight));
    lyt_showMessage = new QWidget(this);
    lyt_showMessage->setObjectName("lyt_showMessage");
    // The veil takes the clicks meant for the screen below while the question is open.
    Rectangle2 = new FilledRect(lyt_showMessage, Qt::white, 5, 0.5);

    Layout14 = new QWidget(lyt_showMessage);
    Layout14->setObjectName("Layout14");
    Layout14->installEventFilter(this);
    Rectangle3 = new FilledRect(Layout14, QColor(0xAF, 0xEE, 0xEE), 5);
    Text4 = new QLabel(QString::fromUtf8("   平台提示"), Rectangle3);
    Text4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Text4->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout16 = new FilledRect(Layout14, Qt::white, 0);
    txt_msgContent = new QLabel(Layout16);
    txt_msgContent->setAlignment(Qt::AlignCenter);
    txt_msgContent->setWordWrap(true);
    txt_msgContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    Rectangle5 = new FilledRect(Layout14, QColor(0xF2, 0xFB, 0xFB), 5);

    img_sureBtn = new HoverImage(Layout14, kHoverFadeMs);
    img_sureBtn->setObjectName("img_sureBtn");
    img_sureBtn->onClick = [this] { img_sureBtnClick(); };
    img_cancelBtn = new HoverImage(Layout14, kHoverFadeMs);
    img_cancelBtn->setObjectName("img_cancelBtn");
    img_cancelBtn->onClick = [this] { img_cancelBtnClick(); };
    // The bar below is drawn first, the buttons over it.
    Rectangle5->lower();
    Rectangle3->raise();
    img_sureBtn->raise();
    img_cancelBtn->raise();

    zoom_ = new QSequentialAnimationGroup(this);
    zoom_->addAnimation(new QPauseAnimation(kZoomDelayMs, zoom_));
    grow_ = new QPropertyAnimation(Layout14, "geometry", zoom_);
    grow_->setDuration(kZoomMs);
    grow_->setEasingCurve(QEasingCurve::Linear);
    zoom_->addAnimation(grow_);
    QObject::connect(zoom_, &QAbstractAnimation::finished, this, [this] {
        platform::gui::runGuarded("ZoomInDialog", [this] {
            boxCentred_ = true;
            lyt_showMessageResize();
        });
    });

    lyt_showMessage->setGeometry(rect());
    lyt_showMessageResize();
    loadPictures();
    new ClientAlign(this);
}

void TTipFrame::loadPictures()
{
    if (img_sureBtn->normalPicture().isNull())
        img_sureBtn->setPictures(picture("sure.png"), picture("sure_hover.png"));
    if (img_cancelBtn->normalPicture().isNull())
        img_cancelBtn->setPictures(picture("cancel.png"), picture("cancel_hover.png"));
}

TTipFrame::~TTipFrame()
{
    zoom_->stop();
}

void TTipFrame::placeIn(QWidget* host)
{
    setParent(host);
    if (!host)
        return;
    fill(host->rect());
    show();
}

void TTipFrame::fill(const QRect& area)
{
    // A hidden widget gets its resize event only when shown: the box is laid out now, so that a
    // question asked before the layer is shown grows from the right place.
    setGeometry(area);
    lyt_showMessage->setGeometry(rect());
    lyt_showMessageResize();
}

void TTipFrame::ShowDlg(const std::string& ATip, Procedure ASure, Procedure ACancel)
{
    // The pictures come from the style book's asset folder, which may have come after the panel.
    loadPictures();
    txt_msgContent->setText(QString::fromStdString(ATip));
    FSureClick = std::move(ASure);
    FCancelClick = std::move(ACancel);
    ZoomInDialog();
}

void TTipFrame::img_sureBtnClick()
{
    answer(FSureClick);
}

void TTipFrame::img_cancelBtnClick()
{
    answer(FCancelClick);
}

void TTipFrame::answer(Procedure procedure)
{
    if (procedure)
        procedure();
    HideDialog();
}

void TTipFrame::HideDialog()
{
    // Without a layer to hide, the panel hides itself rather than leaving the question on screen.
    if (QWidget* holder = parentWidget())
        holder->hide();
    else
        hide();
    FSureClick = nullptr;
    FCancelClick = nullptr;
}

std::string TTipFrame::message() const
{
    return txt_msgContent->text().toStdString();
}

bool TTipFrame::isZooming() const
{
    return zoom_->state() == QAbstractAnimation::Running;
}

void TTipFrame::ZoomInDialog()
{
    zoom_->stop();
    // A hidden host is resized without a resize event: take its size now.
    if (QWidget* host = parentWidget(); host && host->rect() != geometry())
        fill(host->rect());
    boxCentred_ = false;
    const QSizeF panel = lyt_showMessage->size();
    const QRectF target = tiplayout::boxRect(panel);
    const QRectF start(panel.width() / 2, panel.height() / 2, target.width() * kZoomStartScale,
                       target.height() * kZoomStartScale);
    Layout14->setGeometry(pixelRect(start));
    grow_->setStartValue(pixelRect(start));
    grow_->setEndValue(pixelRect(target));
    zoom_->start();
}

void TTipFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    platform::gui::runGuarded("lyt_showMessageResize", [this] {
        lyt_showMessage->setGeometry(rect());
        lyt_showMessageResize();
    });
}

bool TTipFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Layout14 && event->type() == QEvent::Resize)
        platform::gui::runGuarded("Layout14Resize", [this] { Layout14Resize(); });
    return QWidget::eventFilter(watched, event);
}

void TTipFrame::lyt_showMessageResize()
{
    Rectangle2->setGeometry(lyt_showMessage->rect());
    const QRectF target = tiplayout::boxRect(lyt_showMessage->size());
    if (boxCentred_)
        Layout14->setGeometry(pixelRect(target));
    else
        grow_->setEndValue(pixelRect(target));
}

void TTipFrame::Layout14Resize()
{
    const tiplayout::BoxParts parts = tiplayout::boxParts(Layout14->size());
    Rectangle3->setGeometry(pixelRect(parts.topBar));
    Text4->setGeometry(Rectangle3->rect());
    setFontPixelSize(*Text4, tiplayout::titleFontSize(parts.topBar.width()));
    Layout16->setGeometry(pixelRect(parts.messageArea));
    txt_msgContent->setGeometry(Layout16->rect());
    setFontPixelSize(*txt_msgContent, tiplayout::messageFontSize(parts.messageArea.width()));
    Rectangle5->setGeometry(pixelRect(parts.bottomBar));
    img_sureBtn->setGeometry(pixelRect(parts.sureButton));
    img_cancelBtn->setGeometry(pixelRect(parts.cancelButton));
}

}  // namespace client
