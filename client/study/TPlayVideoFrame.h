#pragma once
// The video lesson: the picture of the media player, a transparent surface above it that takes clicks
// (play/pause), double clicks (full screen) and pointer movement, the big play mark while paused, the
// fading step and "press again" marks, the frame's own control bar with its seek bar (kept hidden: the
// dashboard's panel carries the controls) and the corner badge. The dashboard makes one frame, reuses
// it for every chapter and hears from it through OnSendOut (messages in VideoLesson.h). A double click
// anywhere on the picture (the play mark included) flips full screen; Esc leaves it.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/study/VideoFrameParts.h"
#include "client/study/VideoLesson.h"
#include "platform/core/Stream.h"
#include "platform/gui/Timer.h"
#include "platform/media/TAVPlayer.h"
#include "platform/media/TAVView.h"
#include "records/BasicClass.h"

class QLabel;

namespace client {
class HoverImage;
}

namespace client::study {

class TcustomProgressBar;

class TPlayVideoFrame final : public QWidget {
public:
    explicit TPlayVideoFrame(QWidget* parent = nullptr);
    ~TPlayVideoFrame() override;

    void StartPlayVideo(const std::string& fileName);
    void StartPlayVideo(std::shared_ptr<const platform::MemoryStream> stream, const std::string& postFix);
    // Plays the chapter's ".mov" sources (by their names as listed) from the folder path.
    void StartPlayVideo(const std::vector<std::string>& sourceNames, const std::string& path);
    void SetPlayProgress(double value);
    void Back();
    void BackPress();
    // Also called by the dashboard's panel.
    void img_pauseClick();
    void img_forwardClick();
    void img_backwardClick();

    records::TSendOut OnSendOut;

    VideoLesson& lesson() { return *lesson_; }
    platform::media::TAVPlayer& AVPlayer1() { return player_; }

    // The controls, owned by the frame (children of Layout1).
    QWidget* Layout1 = nullptr;
    platform::media::TAVView* AVView1 = nullptr;
    FadingMark* img_forwardTip = nullptr;
    FadingMark* img_backwardTip = nullptr;
    FadingMark* lyt_tip = nullptr;
    ClickSurface* Rectangle3 = nullptr;
    client::HoverImage* img_play = nullptr;
    QWidget* Layout2 = nullptr;
    QWidget* Image1 = nullptr;
    QWidget* lyt_progressBar = nullptr;
    TcustomProgressBar* Controlbar = nullptr;
    client::HoverImage* img_pause = nullptr;
    QLabel* txt_time = nullptr;
    client::HoverImage* img_backward = nullptr;
    client::HoverImage* img_forward = nullptr;
    QWidget* Layout3 = nullptr;
    QWidget* Image2 = nullptr;

    bool updateTimeEnabled() const { return updateTime_->enabled(); }
    bool dissolveTimeEnabled() const { return DissolveTime_->enabled(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Esc leaves full screen.
    void keyPressEvent(QKeyEvent* event) override;
    // The play mark passes double clicks to the picture.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A double click on the picture; in full screen the frame takes the keys, so that Esc reaches it.
    void doubleClicked();
    void Layout1Resize();
    // Shows what the lesson's state says.
    void applyState();

    // Declared before the lesson, which closes the player's movie when it goes.
    platform::media::TAVPlayer player_;
    std::unique_ptr<VideoLesson> lesson_;
    std::unique_ptr<platform::gui::Timer> updateTime_;
    std::unique_ptr<platform::gui::Timer> DissolveTime_;
};

}  // namespace client::study
