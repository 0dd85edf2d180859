#pragma once
// The binding suggestion panel: tells a logged-in student whose account has no bound phone that binding
// is advised, and offers the phone binding (through the main window) or the QR picture of the official
// messaging account. It fills the main window's binding layer and leaves by hiding that layer.

#include <QWidget>

#include <functional>

class QLabel;
class QParallelAnimationGroup;
class QSequentialAnimationGroup;

namespace client {

class DesignArea;
class HoverImage;
class OfficialQRPanel;
class PictureBox;
class RoundedPanel;

class TUserBindFrame : public QWidget {
public:
    // `Create` (AParent): a child of the binding layer that fills it.
    explicit TUserBindFrame(QWidget* AParent);
    ~TUserBindFrame() override;

    // The phone way: the main window opens the account screens on the phone binding board (its
    // UserBind). Set by the main window.
    std::function<void()> OnUserBind;

    // Plays the pop-up of the board; called on every opening.
    void Init();

    void img_closeClick();
    void img_phoneBindClick();
    void img_weChatBindClick();
    void img_closeQRClick();

    // True while a pop-up plays.
    bool isPoppingUp() const;

    // The controls, for the screens' looks and for tests.
    QWidget* Rectangle1 = nullptr;
    DesignArea* lyt_bindBoard = nullptr;
    HoverImage* img_close = nullptr;
    QLabel* txt_warning = nullptr;
    PictureBox* img_weChatBind = nullptr;
    QLabel* txt_weChatBind = nullptr;
    PictureBox* img_phoneBind = nullptr;
    QLabel* txt_phoneBind = nullptr;
    OfficialQRPanel* lyt_qr = nullptr;

protected:
    // Rectangle1Resize
    void resizeEvent(QResizeEvent* event) override;

private:
    void PopUpAnimate(QWidget* layout);
    void placePanels();
    void loadPictures();

    PictureBox* Image1 = nullptr;
    QSequentialAnimationGroup* popUp_ = nullptr;
    QWidget* popping_ = nullptr;
};

}  // namespace client
