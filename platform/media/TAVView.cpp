#include "platform/media/TAVView.h"

#include <QPainter>

#include "platform/media/TAVPlayer.h"

namespace platform::media {

TAVView::TAVView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TAVView::~TAVView() { setPlayer(nullptr); }

void TAVView::setPlayer(TAVPlayer* player)
{
    if (player_ == player)
        return;
    if (player_ != nullptr)
        player_->unbindView(this);
    player_ = player;
    if (player_ != nullptr)
        player_->bindView(this);
    update();
}

QRect TAVView::pictureRect(QSize frame, QSize view)
{
    if (frame.isEmpty() || view.isEmpty())
        return {};
    const QSize fitted = frame.scaled(view, Qt::KeepAspectRatio);
    return QRect(QPoint((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
}

void TAVView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (player_ == nullptr)
        return;
    const QImage frame = player_->currentFrame();
    if (frame.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(pictureRect(player_->pictureSize(), size()), frame);
}

}  // namespace platform::media
