#pragma once
// Where the video lesson's controls stand for a frame size: the design is 795 x 544 and every place
// scales by width / 795 and height / 544.

#include <QRectF>
#include <QSizeF>

namespace client::study {

struct VideoFrameLayout {
    double sx = 1;
    double sy = 1;
    QRectF controlBar;  // Layout2, in the frame; at the bottom, or just below the frame
    // In the control bar:
    QRectF pauseButton;
    QRectF progressBar;
    QRectF timeText;
    double timeFontSize = 12;
    QRectF backwardButton;
    QRectF forwardButton;
    // In the frame:
    QRectF playMark;
    QRectF forwardTip;
    QRectF backwardTip;
    QRectF exitTip;  // centred, 10 above the top of the control bar at the bottom
    QRectF badge;    // Layout3
};

inline constexpr double VideoDesignWidth = 795;
inline constexpr double VideoDesignHeight = 544;

// barBelow: the control bar has gone below the frame after the pointer rested.
VideoFrameLayout layoutVideoFrame(QSizeF size, bool barBelow);

}  // namespace client::study
