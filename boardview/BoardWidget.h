#pragma once
// The Qt side of the board control: the widget that shows the composed board picture, holds the three
// child layers and the controls the board creates, places the host's buttons over itself, follows the
// pointer (mouse tracking on), passes presses, releases and taps to the board, and keeps every
// exception inside its event handlers. TvgWQBoard.h joins it with the board's core.

#include <QPointer>
#include <QWidget>

#include <vector>

#include "boardview/BoardControls.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ErrorReport.h"
#include "platform/gui/StyledControls.h"

namespace boardview {

class BoardWidget : public QWidget, public BoardControls {
public:
    explicit BoardWidget(QWidget* parent = nullptr);
    // Gives the host's buttons back to their former parents.
    ~BoardWidget() override;

    float viewWidth() const override { return static_cast<float>(width()); }
    float viewHeight() const override { return static_cast<float>(height()); }
    platform::gui::Control& layer(BoardLayer which) override;
    platform::gui::Control& createLabel(BoardLayer parent, const std::string& style) override;
    platform::gui::Control& createOwnedButton(const std::string& style) override;
    void destroyControl(platform::gui::Control& control) override;
    platform::gui::Control* findOwnedControl(const std::string& name) override;
    platform::gui::Control* findChildControl(const std::string& name) override;
    void adoptHostButton(platform::gui::Button& button, std::function<void()> gone) override;
    std::unique_ptr<platform::gui::Timer> createTimer(int milliseconds, const char* operation) override;
    void repaintBoard() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The composed picture to show; none before the first redraw.
    virtual const platform::gui::Bitmap* picture() const = 0;
    // Lays the board out for the new size.
    virtual void viewResized() = 0;
    virtual platform::gui::ErrorReport& errorReport() = 0;
    // Pointer input in the board's terms, positions in the widget's pixels.
    virtual void pointerDown(platform::gui::MouseButton button, platform::gui::ShiftStates shift, platform::gui::PointF at) = 0;
    virtual void pointerMoved(platform::gui::ShiftStates shift, platform::gui::PointF at) = 0;
    virtual void pointerUp(platform::gui::MouseButton button, platform::gui::ShiftStates shift, platform::gui::PointF at) = 0;
    // A tap at a position; true when the board took it.
    virtual bool tapped(platform::gui::PointF at) = 0;

private:
    struct Adopted {
        QPointer<QWidget> widget;
        QPointer<QWidget> formerParent;
        QMetaObject::Connection watch;
    };

    platform::gui::StyledLabel* layers_[3] = {nullptr, nullptr, nullptr};
    std::vector<QPointer<QWidget>> owned_;
    std::vector<Adopted> adopted_;
};

}  // namespace boardview
