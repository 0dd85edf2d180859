#pragma once
// The listening lesson screen: a board of the play variant that follows a recorded commentary. The
// chapter dashboard makes it once, calls prepare and PlaySoundFile with the path of the chapter's
// ".mCTN" source, and drives it with its own play, pause, step and seek controls; the frame reports
// "duration N", "pos N", "finish" and "close" through OnSendOut (ListeningPlayback.h). The frame fills
// its parent and lays itself out from its 1000 x 750 design; the board keeps the largest centred square.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "boardview/TvgWQBoard.h"
#include "client/study/ListeningPlayback.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/StyledControls.h"
#include "records/BasicClass.h"

class QLabel;

namespace client {

class TtytFrame : public QWidget, private study::ListeningBoard {
public:
    static constexpr int kDesignWidth = 1000;
    static constexpr int kDesignHeight = 750;

    // player plays the lessons' audio (none: a TAVPlayer that plays sound only); timers makes the play
    // clock's timers.
    explicit TtytFrame(QWidget* parent, std::unique_ptr<platform::media::MediaPlayer> player = nullptr,
                       const study::ListeningPlayback::TimerFactory& timers = platform::gui::makeTimer);
    ~TtytFrame() override;

    // Closes any lesson and readies the frame for the next: the notice shown, the board hidden.
    void prepare();
    // Reads the lesson at the path and shows it paused at its start. Without a file, or when the file
    // is damaged, the notice that the chapter has no listening lesson stays.
    void PlaySoundFile(const std::string& fileName);
    void PlaySoundSource();
    void PlayForward();
    void PlayBackward();
    void SetPlayProgress(float value);
    void Back();

    records::TSendOut OnSendOut;

    study::ListeningPlayback& playback() { return *playback_; }
    // The board view; none before the first prepare.
    boardview::forplay::TvgWQBoard* board() const { return xBoard; }

    QWidget* Image1 = nullptr;
    // Where the background paints the board's bed, in the frame's coordinates.
    QRect boardBed() const;
    QWidget* Layout2 = nullptr;
    QWidget* Rectangle1 = nullptr;
    QLabel* Text2 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutFrame();
    void loadPictures();
    // Makes the board view and its markers the first time; hooks them up to the frame every time.
    void makeBoard();
    void showLesson(records::forplay::TAliasQipu& record) override;
    void showStart() override;
    void showFrame(platform::Stream& frames) override;

    platform::gui::Bitmap blackimg;
    platform::gui::Bitmap whiteimg;
    boardview::forplay::TvgWQBoard* xBoard = nullptr;
    QPointer<platform::gui::StyledButton> Indicator;
    QPointer<platform::gui::StyledButton> ActiveIndicator;
    std::unique_ptr<study::ListeningPlayback> playback_;
};

}  // namespace client
