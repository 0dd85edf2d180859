#include "client/accounts/TUserBindFrame.h"

#include <QLabel>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSequentialAnimationGroup>

#include "client/accounts/AccountWidgets.h"
#include "client/accounts/BindPanelLayout.h"
#include "client/accounts/OfficialQRPanel.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/EscapeKey.h"
#include "client/shell/HoverImage.h"
#include "platform/gui/ErrorReport.h"

namespace client {

namespace {

constexpr int kPopUpDelayMs = 100;
constexpr int kPopUpMs = 100;
constexpr double kPopUpStartScale = 0.01;

QLabel* whiteText(QWidget* parent, const char* name, const char* text, bool bold = false)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

TUserBindFrame::TUserBindFrame(QWidget* AParent) : QWidget(AParent)
{
    setObjectName("TUserBindFrame");
    resize(static_cast<int>(bindlayout::kDesignWidth), static_cast<int>(bindlayout::kDesignHeight));
    // The veil takes the clicks meant for the class list below.
    Rectangle1 = new RoundedPanel(this, Qt::white, 0, 0.5);
    Rectangle1->setObjectName("Rectangle1");

    lyt_bindBoard = new DesignArea(this, bindlayout::kBoardWidth, bindlayout::kBoardHeight);
    lyt_bindBoard->setObjectName("lyt_bindBoard");
    Image1 = new PictureBox(lyt_bindBoard);
    new ClientAlign(Image1);
    img_close = new HoverImage(lyt_bindBoard, 200);
    img_close->setObjectName("img_close");
    lyt_bindBoard->place(img_close, QRectF(604, 0, 72, 72));
    txt_warning = whiteText(lyt_bindBoard, "txt_warning", "您的账户尚未绑定，为了账号安全建议您绑定账号!", true);
    lyt_bindBoard->place(txt_warning, QRectF(104, 32, 500, 50), 18);
    txt_weChatBind = whiteText(lyt_bindBoard, "txt_weChatBind", "微信绑定");
    lyt_bindBoard->place(txt_weChatBind, QRectF(216, 144, 128, 50), 18);
    img_weChatBind = new PictureBox(lyt_bindBoard);
    img_weChatBind->setObjectName("img_weChatBind");
    lyt_bindBoard->place(img_weChatBind, QRectF(216, 200, 128, 128));
    txt_phoneBind = whiteText(lyt_bindBoard, "txt_phoneBind", "手机绑定");
    lyt_bindBoard->place(txt_phoneBind, QRectF(416, 144, 128, 50), 18);
    img_phoneBind = new PictureBox(lyt_bindBoard);
    img_phoneBind->setObjectName("img_phoneBind");
    lyt_bindBoard->place(img_phoneBind, QRectF(416, 200, 128, 128));
    img_close->raise();

    img_close->onClick = [this] { img_closeClick(); };
    img_weChatBind->setClickable([this] { img_weChatBindClick(); });
    img_phoneBind->setClickable([this] { img_phoneBindClick(); });

    lyt_qr = new OfficialQRPanel(this, false);
    lyt_qr->onClose = [this] { img_closeQRClick(); };
    CloseOnEscape(lyt_qr, [this] { img_closeQRClick(); });
    CloseOnEscape(lyt_bindBoard, [this] { img_closeClick(); });

    popUp_ = new QSequentialAnimationGroup(this);
    loadPictures();
    placePanels();
    new ClientAlign(this);
    // Shown with the binding layer.
    if (AParent)
        show();
}

TUserBindFrame::~TUserBindFrame()
{
    popUp_->stop();
}

void TUserBindFrame::loadPictures()
{
    if (!Image1->picture().isNull())
        return;
    Image1->setPicture(accountPicture("bind_board"));
    img_close->setPictures(accountPicture("close_big"), accountPicture("close_big_hover"));
    img_weChatBind->setPicture(accountPicture("wechat_big"));
    img_phoneBind->setPicture(accountPicture("phone_big"));
}

void TUserBindFrame::Init()
{
    platform::gui::runGuarded("Init", [this] {
        // The style book's asset folder may have come after the frame.
        loadPictures();
        PopUpAnimate(lyt_bindBoard);
    });
}

bool TUserBindFrame::isPoppingUp() const
{
    return popUp_->state() == QAbstractAnimation::Running;
}

void TUserBindFrame::PopUpAnimate(QWidget* layout)
{
    popUp_->stop();
    popUp_->clear();
    // A hidden layer is resized without a resize event: take its size now.
    if (QWidget* layer = parentWidget(); layer && layer->rect() != geometry())
        setGeometry(layer->rect());
    popping_ = layout;
    const QRect target = layout == lyt_qr ? pixelRect(bindlayout::centred(size(), bindlayout::qrSize(size())))
                                          : pixelRect(bindlayout::centred(size(), bindlayout::boardSize(size())));
    const QRect start = pixelRect(QRectF(width() / 2.0, height() / 2.0, target.width() * kPopUpStartScale,
                                         target.height() * kPopUpStartScale));
    layout->setGeometry(start);
    popUp_->addAnimation(new QPauseAnimation(kPopUpDelayMs, popUp_));
    auto* grow = new QPropertyAnimation(layout, "geometry", popUp_);
    grow->setDuration(kPopUpMs);
    grow->setEasingCurve(QEasingCurve::Linear);
    grow->setStartValue(start);
    grow->setEndValue(target);
    popUp_->addAnimation(grow);
    QObject::connect(popUp_, &QAbstractAnimation::finished, this, [this] {
        platform::gui::runGuarded("PopUpAnimate", [this] {
            popping_ = nullptr;
            placePanels();
        });
    }, Qt::SingleShotConnection);
    popUp_->start();
}

void TUserBindFrame::img_closeClick()
{
    if (QWidget* layer = parentWidget())
        layer->hide();
    else
        hide();
}

void TUserBindFrame::img_phoneBindClick()
{
    const std::function<void()> bind = OnUserBind;
    if (bind)
        bind();
}

void TUserBindFrame::img_weChatBindClick()
{
    lyt_bindBoard->hide();
    lyt_qr->show();
    lyt_qr->raise();
    PopUpAnimate(lyt_qr);
    lyt_qr->loadPicture();
}

void TUserBindFrame::img_closeQRClick()
{
    if (popping_ == lyt_qr) {
        popUp_->stop();
        popping_ = nullptr;
    }
    lyt_qr->hide();
    lyt_bindBoard->show();
    placePanels();
}

void TUserBindFrame::placePanels()
{
    Rectangle1->setGeometry(rect());
    if (popping_ != lyt_bindBoard)
        lyt_bindBoard->setGeometry(pixelRect(bindlayout::centred(size(), bindlayout::boardSize(size()))));
    if (popping_ != lyt_qr)
        lyt_qr->setGeometry(pixelRect(bindlayout::centred(size(), bindlayout::qrSize(size()))));
}

void TUserBindFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    platform::gui::runGuarded("Rectangle1Resize", [this] {
        if (popping_) {
            // The pop-up ends on the place that fits the new size.
            auto* grow = static_cast<QPropertyAnimation*>(popUp_->animationAt(1));
            grow->setEndValue(popping_ == lyt_qr
                                  ? pixelRect(bindlayout::centred(size(), bindlayout::qrSize(size())))
                                  : pixelRect(bindlayout::centred(size(), bindlayout::boardSize(size()))));
        }
        placePanels();
    });
}

}  // namespace client
