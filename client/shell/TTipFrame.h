#pragma once
// The confirm panel: a small question box with OK and Cancel that a screen shows over itself, running
// the procedure of the button pressed. One panel serves the whole program; a screen places it in one of
// its own layers (placeIn), asks with ShowDlg and shows that layer. A button's procedure runs first,
// then the panel hides the layer that holds it.

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPropertyAnimation;
class QSequentialAnimationGroup;

namespace client {

class HoverImage;

class TTipFrame : public QWidget {
public:
    using Procedure = std::function<void()>;

    // `Create`: an empty message, no procedures. The panel fills its parent and follows its size.
    explicit TTipFrame(QWidget* parent = nullptr);
    ~TTipFrame() override;

    // Makes the panel a child of host that fills it, and shows the panel (the host's own visibility
    // stays with its screen). While placed, Qt deletes the panel with its host: an owner that keeps the
    // panel longer takes it back first with placeIn(nullptr), which leaves it without parent, hidden.
    void placeIn(QWidget* host);

    // Sets the message, keeps the two procedures (either may be empty) and lets the box grow into
    // place. Makes nothing visible: the caller shows the layer that holds the panel.
    void ShowDlg(const std::string& ATip, Procedure ASure, Procedure ACancel);
    // OK: runs the OK procedure when there is one, then HideDialog.
    void img_sureBtnClick();
    // Cancel: runs the Cancel procedure when there is one, then HideDialog.
    void img_cancelBtnClick();
    // Hides the layer that holds the panel (the panel itself when it has none) and drops both
    // procedures.
    void HideDialog();

    std::string message() const;
    bool hasSureProcedure() const { return static_cast<bool>(FSureClick); }
    bool hasCancelProcedure() const { return static_cast<bool>(FCancelClick); }
    // True from ShowDlg until the box has grown into place.
    bool isZooming() const;

    // The parts, for the screens' looks and for tests.
    QWidget* box() const { return Layout14; }
    QWidget* topBar() const { return Rectangle3; }
    QWidget* messageArea() const { return Layout16; }
    QWidget* bottomBar() const { return Rectangle5; }
    QLabel* titleText() const { return Text4; }
    QLabel* messageText() const { return txt_msgContent; }
    HoverImage* sureButton() const { return img_sureBtn; }
    HoverImage* cancelButton() const { return img_cancelBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ZoomInDialog();
    // Loads the button pictures that are still missing.
    void loadPictures();
    // Takes the area's geometry and lays the box out at once.
    void fill(const QRect& area);
    void lyt_showMessageResize();
    void Layout14Resize();
    // Runs the procedure (a copy: it may ask a new question), then hides the panel.
    void answer(Procedure procedure);

    QWidget* lyt_showMessage = nullptr;
    QWidget* Rectangle2 = nullptr;
    QWidget* Layout14 = nullptr;
    QWidget* Rectangle3 = nullptr;
    QLabel* Text4 = nullptr;
    QWidget* Layout16 = nullptr;
    QLabel* txt_msgContent = nullptr;
    QWidget* Rectangle5 = nullptr;
    HoverImage* img_sureBtn = nullptr;
    HoverImage* img_cancelBtn = nullptr;

    Procedure FSureClick;
    Procedure FCancelClick;

    QSequentialAnimationGroup* zoom_ = nullptr;
    QPropertyAnimation* grow_ = nullptr;
    // The box sits centred in the panel; false while it grows into place.
    bool boxCentred_ = true;
};

}  // namespace client
