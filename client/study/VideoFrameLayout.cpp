#include "client/study/VideoFrameLayout.h"

namespace client::study {

namespace {

QRectF centred(QSizeF frame, double width, double height)
{
    return {(frame.width() - width) / 2, (frame.height() - height) / 2, width, height};
}

}  // namespace

VideoFrameLayout layoutVideoFrame(QSizeF size, bool barBelow)
{
    VideoFrameLayout l;
    l.sx = size.width() / VideoDesignWidth;
    l.sy = size.height() / VideoDesignHeight;
    const double barHeight = 58 * l.sy;
    const double barTop = size.height() - barHeight;
    l.controlBar = QRectF(0, barBelow ? size.height() : barTop, size.width(), barHeight);
    l.pauseButton = QRectF(40 * l.sx, 8 * l.sy, 40 * l.sx, 41 * l.sy);
    l.progressBar = QRectF(104 * l.sx, 32 * l.sy, 417 * l.sx, 9 * l.sy);
    l.timeText = QRectF(520 * l.sx, 22 * l.sy, 120 * l.sx, 17 * l.sy);
    l.timeFontSize = 12 * l.sx;
    l.backwardButton = QRectF(640 * l.sx, 22 * l.sy, 30 * l.sx, 22 * l.sy);
    l.forwardButton = QRectF(688 * l.sx, 22 * l.sy, 30 * l.sx, 22 * l.sy);
    l.playMark = centred(size, 136 * l.sx, 135 * l.sy);
    l.forwardTip = centred(size, 99 * l.sx, 61 * l.sy);
    l.backwardTip = l.forwardTip;
    const double tipHeight = 50 * l.sy;
    l.exitTip = QRectF((size.width() - 289 * l.sx) / 2, barTop - 10 - tipHeight, 289 * l.sx, tipHeight);
    l.badge = QRectF(508 * l.sx, 440 * l.sy, 287 * l.sx, 102 * l.sy);
    return l;
}

}  // namespace client::study
