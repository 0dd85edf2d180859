#pragma once
// The seek bar of the lesson screens: a groove with the played part, a round knob, and a bubble with the
// percentage over the knob while it is dragged or the pointer rests on it. The owner sets the range
// (`max`, the lesson's length in seconds) and the position (`value`, seconds); a click on the groove or
// a drag of the knob is reported through OnSendOut as "pos " and the chosen second.
//
// The look is the style "newProgressbar1" of the installed style book: its elements "Image1" (groove),
// "rectangle1" (played part), "Image2" (knob), "image3" (bubble) and "text1" (percentage) each give a
// part its colours ("color" and "alternate-background-color"); a part the style does not name is not
// made. The bubble sits above the groove, so a bar shows it when it is at least 54 / 352 of its width
// high; the groove lies along the bottom.

#include <QWidget>

#include <optional>

#include "client/study/SeekBar.h"
#include "records/BasicClass.h"

namespace client::study {

class SeekBarPart;

class TcustomProgressBar final : public QWidget {
public:
    explicit TcustomProgressBar(QWidget* parent = nullptr);

    int max() const { return bar_.max(); }
    void setMax(int max);
    int value() const { return bar_.value(); }
    void setValue(int value);
    // Range 1200, position 0.
    void Clear();

    const SeekBar& state() const { return bar_; }
    // Holds the parts; named after the style.
    QWidget* TheContent() const { return TheContent_; }

    records::TSendOut OnSendOut;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateParts();
    void TrackMouseDown(float x);
    void TrackMouseMove(float x);
    void TrackMouseUp();
    void TrackMouseLeave();
    void report(std::optional<int> value);

    SeekBar bar_;
    QWidget* TheContent_ = nullptr;
    SeekBarPart* track_ = nullptr;
    SeekBarPart* played_ = nullptr;
    SeekBarPart* knob_ = nullptr;
    SeekBarPart* bubble_ = nullptr;
    SeekBarPart* text_ = nullptr;
};

}  // namespace client::study
