#include "client/study/TPlayVideoFrame.h"

#include <QKeyEvent>
#include <QLabel>

#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "client/study/TcustomProgressBar.h"
#include "client/study/VideoFrameLayout.h"

namespace client::study {

namespace {

QImage picture(const char* name)
{
    return QImage(QString("assets:video/") + name);
}

client::HoverImage* pictureButton(QWidget* parent, const char* name, const char* file)
{
    auto* button = new client::HoverImage(parent, 0);
    button->setObjectName(name);
    const QImage image = picture(file);
    button->setPictures(image, image);
    return button;
}

}  // namespace

TPlayVideoFrame::TPlayVideoFrame(QWidget* parent)
    : QWidget(parent),
      lesson_(std::make_unique<VideoLesson>(player_)),
      updateTime_(platform::gui::makeTimer(500, "updateTimeTimer")),
      DissolveTime_(platform::gui::makeTimer(1000, "DissolveTimeTimer"))
{
    setObjectName("TPlayVideoFrame");
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    Layout1 = new QWidget(this);
    Layout1->setObjectName("Layout1");
    new ClientAlign(Layout1);
    AVView1 = new platform::media::TAVView(Layout1);
    AVView1->setObjectName("AVView1");
    AVView1->setPlayer(&player_);
    new ClientAlign(AVView1);
    img_forwardTip = new FadingMark(Layout1, picture("forward_tip.png"));
    img_forwardTip->setObjectName("img_forwardTip");
    img_backwardTip = new FadingMark(Layout1, picture("backward_tip.png"));
    img_backwardTip->setObjectName("img_backwardTip");
    lyt_tip = new FadingMark(Layout1, {}, QString::fromUtf8("再按一次，退出播放"));
    lyt_tip->setObjectName("lyt_tip");
    Rectangle3 = new ClickSurface(Layout1);
    Rectangle3->setObjectName("Rectangle3");
    new ClientAlign(Rectangle3);
    img_play = pictureButton(Layout1, "img_play", "play.png");
    img_play->hide();
    // The first click of a double click on the middle of the picture pauses and shows the mark there:
    // the second must still reach the picture.
    img_play->installEventFilter(this);

    Layout2 = new QWidget(Layout1);
    Layout2->setObjectName("Layout2");
    Image1 = new QLabel(Layout2);
    Image1->setObjectName("Image1");
    static_cast<QLabel*>(Image1)->setPixmap(QPixmap::fromImage(picture("controlbar.png")));
    static_cast<QLabel*>(Image1)->setScaledContents(true);
    new ClientAlign(Image1);
    lyt_progressBar = new QWidget(Layout2);
    lyt_progressBar->setObjectName("lyt_progressBar");
    Controlbar = new TcustomProgressBar(lyt_progressBar);
    Controlbar->setObjectName("Controlbar");
    new ClientAlign(Controlbar);
    Controlbar->setMax(60);
    Controlbar->setValue(0);
    img_pause = pictureButton(Layout2, "img_pause", "pause.png");
    txt_time = new QLabel(Layout2);
    txt_time->setObjectName("txt_time");
    txt_time->setStyleSheet("color: white;");
    img_backward = pictureButton(Layout2, "img_backward", "backward.png");
    img_forward = pictureButton(Layout2, "img_forward", "forward.png");
    // The dashboard's panel carries the controls.
    Layout2->hide();

    Layout3 = new QWidget(Layout1);
    Layout3->setObjectName("Layout3");
    Layout3->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* badge = new QLabel(Layout3);
    badge->setObjectName("Image2");
    badge->setPixmap(QPixmap::fromImage(picture("badge.png")));
    badge->setScaledContents(true);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    new ClientAlign(badge);
    Image2 = badge;

    auto& lesson = *lesson_;
    lesson.OnSendOut = [this](std::string& Msg) {
        auto handler = OnSendOut;
        if (handler)
            handler(Msg);
    };
    lesson.OnStateChanged = [this] { applyState(); };
    lesson.OnForwardTip = [this] { img_forwardTip->flash(); };
    lesson.OnBackwardTip = [this] { img_backwardTip->flash(); };
    lesson.OnExitTip = [this] { lyt_tip->flash(); };
    lesson.OnRepaint = [this] { AVView1->update(); };
    player_.OnPlaybackFinished = [this] { lesson_->PlaybackFinished(); };

    Controlbar->OnSendOut = [this](std::string& Msg) { lesson_->SeekBarMessage(Msg); };
    Rectangle3->onClick = [this] { img_pauseClick(); };
    Rectangle3->onDoubleClick = [this] { doubleClicked(); };
    Rectangle3->onMove = [this] { lesson_->PointerMoved(); };
    img_play->onClick = [this] { img_pauseClick(); };
    img_pause->onClick = [this] { img_pauseClick(); };
    img_forward->onClick = [this] { img_forwardClick(); };
    img_backward->onClick = [this] { img_backwardClick(); };
    updateTime_->onTimer = [this] { lesson_->UpdateTimeTick(); };
    DissolveTime_->onTimer = [this] { lesson_->DissolveTick(); };

    resize(static_cast<int>(VideoDesignWidth), static_cast<int>(VideoDesignHeight));
    Layout1Resize();
}

TPlayVideoFrame::~TPlayVideoFrame()
{
    updateTime_->setEnabled(false);
    DissolveTime_->setEnabled(false);
    player_.OnPlaybackFinished = nullptr;
    lesson_.reset();
}

void TPlayVideoFrame::StartPlayVideo(const std::string& fileName) { lesson_->StartPlayVideo(fileName); }

void TPlayVideoFrame::StartPlayVideo(std::shared_ptr<const platform::MemoryStream> stream, const std::string& postFix)
{
    lesson_->StartPlayVideo(std::move(stream), postFix);
}

void TPlayVideoFrame::StartPlayVideo(const std::vector<std::string>& sourceNames, const std::string& path)
{
    lesson_->StartPlayVideo(sourceNames, path);
}

void TPlayVideoFrame::SetPlayProgress(double value) { lesson_->SetPlayProgress(value); }
void TPlayVideoFrame::Back() { lesson_->Back(); }
void TPlayVideoFrame::BackPress() { lesson_->BackPress(); }
void TPlayVideoFrame::img_pauseClick() { lesson_->TogglePlay(); }
void TPlayVideoFrame::img_forwardClick() { lesson_->StepForward(); }
void TPlayVideoFrame::img_backwardClick() { lesson_->StepBackward(); }

void TPlayVideoFrame::doubleClicked()
{
    lesson_->ToggleScreen();
    // The dashboard has moved the frame by now; the keys come to it while it fills the screen.
    if (lesson_->screenStatus() == 1)
        setFocus(Qt::OtherFocusReason);
}

bool TPlayVideoFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == img_play && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        platform::gui::runGuarded("Rectangle3DblClick", [this] { doubleClicked(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPlayVideoFrame::keyPressEvent(QKeyEvent* event)
{
    bool left = false;
    if (event->key() == Qt::Key_Escape)
        platform::gui::runGuarded("LeaveFullScreen", [this, &left] { left = lesson_->LeaveFullScreen(); });
    if (left)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TPlayVideoFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout1->setGeometry(rect());
    Layout1Resize();
}

void TPlayVideoFrame::Layout1Resize()
{
    const VideoFrameLayout l = layoutVideoFrame(QSizeF(Layout1->size()), lesson_->barBelow());
    Layout2->setGeometry(pixelRect(l.controlBar));
    img_pause->setGeometry(pixelRect(l.pauseButton));
    lyt_progressBar->setGeometry(pixelRect(l.progressBar));
    txt_time->setGeometry(pixelRect(l.timeText));
    setFontPixelSize(*txt_time, l.timeFontSize);
    img_backward->setGeometry(pixelRect(l.backwardButton));
    img_forward->setGeometry(pixelRect(l.forwardButton));
    img_play->setGeometry(pixelRect(l.playMark));
    img_forwardTip->setGeometry(pixelRect(l.forwardTip));
    img_backwardTip->setGeometry(pixelRect(l.backwardTip));
    lyt_tip->setGeometry(pixelRect(l.exitTip));
    setFontPixelSize(*lyt_tip, 20 * l.sx);
    Layout3->setGeometry(pixelRect(l.badge));
}

void TPlayVideoFrame::applyState()
{
    const VideoLesson& lesson = *lesson_;
    updateTime_->setEnabled(lesson.updateTimeOn());
    DissolveTime_->setEnabled(lesson.dissolveOn());
    img_play->setVisible(lesson.playMarkShown());
    if (lesson.playMarkShown())
        img_play->raise();
    img_pause->setEnabled(lesson.pauseEnabled());
    const VideoFrameLayout l = layoutVideoFrame(QSizeF(Layout1->size()), lesson.barBelow());
    Layout2->setGeometry(pixelRect(l.controlBar));
}

}  // namespace client::study
