#pragma once
// The video view: paints the latest frame of the player bound to it, scaled to fit with the aspect the
// movie asks for kept, on black, without smoothing. Survives being moved between parents.

#include <QWidget>

namespace platform::media {

class TAVPlayer;

class TAVView : public QWidget {
public:
    explicit TAVView(QWidget* parent = nullptr);
    ~TAVView() override;

    // Binds the view to player (null unbinds). The player must outlive the binding, or unbind it first;
    // a player that is destroyed unbinds its view itself.
    void setPlayer(TAVPlayer* player);
    TAVPlayer* player() const { return player_; }

    // Where a picture shown at the given size (see TAVPlayer::pictureSize) is painted in a view of the
    // given size.
    static QRect pictureRect(QSize frame, QSize view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TAVPlayer;
    TAVPlayer* player_ = nullptr;
};

}  // namespace platform::media
