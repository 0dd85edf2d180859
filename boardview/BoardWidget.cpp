#include "boardview/BoardWidget.h"

#include <QGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTapGesture>

#include "platform/gui/QtMouse.h"

namespace boardview {

using platform::gui::Control;

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent)
{
    const char* names[] = {"GraphLayer", "DrawingLayer", "NumericLayer"};
    for (int i = 0; i < 3; ++i) {
        layers_[i] = new platform::gui::StyledLabel(this);
        layers_[i]->setName(names[i]);
        layers_[i]->setBounds({0, 0, static_cast<float>(width()), static_cast<float>(height())});
    }
    // The move cursor follows the pointer with no button held; taps move it on touch screens.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::TapGesture);
}

BoardWidget::~BoardWidget()
{
    for (Adopted& adopted : adopted_) {
        QObject::disconnect(adopted.watch);
        if (adopted.widget && adopted.widget->parentWidget() == this)
            adopted.widget->setParent(adopted.formerParent);
    }
}

Control& BoardWidget::layer(BoardLayer which)
{
    return *layers_[static_cast<int>(which)];
}

Control& BoardWidget::createLabel(BoardLayer parent, const std::string& style)
{
    auto* label = new platform::gui::StyledLabel(layers_[static_cast<int>(parent)]);
    label->setStyleLookup(style);
    return *label;
}

Control& BoardWidget::createOwnedButton(const std::string& style)
{
    auto* button = new platform::gui::StyledButton(this);
    button->setAlignScale(true);
    button->setStyleLookup(style);
    owned_.emplace_back(button);
    return *button;
}

void BoardWidget::destroyControl(Control& control)
{
    auto* widget = dynamic_cast<QWidget*>(&control);
    if (!widget)
        return;
    std::erase_if(owned_, [widget](const QPointer<QWidget>& owned) { return !owned || owned.data() == widget; });
    delete widget;
}

Control* BoardWidget::findOwnedControl(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (const QPointer<QWidget>& owned : owned_)
        if (owned && owned->objectName().compare(wanted, Qt::CaseInsensitive) == 0)
            return dynamic_cast<Control*>(owned.data());
    return nullptr;
}

Control* BoardWidget::findChildControl(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (QObject* child : children())
        if (child->objectName() == wanted)
            if (auto* control = dynamic_cast<Control*>(child))
                return control;
    return nullptr;
}

void BoardWidget::adoptHostButton(platform::gui::Button& button, std::function<void()> gone)
{
    auto* widget = dynamic_cast<QWidget*>(&button);
    if (!widget)
        return;
    for (Adopted& adopted : adopted_) {
        if (adopted.widget == widget) {
            QObject::disconnect(adopted.watch);
            adopted.watch = connect(widget, &QObject::destroyed, this, [gone] { gone(); });
            return;
        }
    }
    Adopted adopted{widget, widget->parentWidget(), connect(widget, &QObject::destroyed, this, [gone] { gone(); })};
    adopted_.push_back(adopted);
    if (widget->parentWidget() != this) {
        widget->setParent(this);
        button.setVisible(button.isVisible());
        widget->raise();
    }
}

std::unique_ptr<platform::gui::Timer> BoardWidget::createTimer(int milliseconds, const char* operation)
{
    return platform::gui::makeTimer(milliseconds, operation);
}

void BoardWidget::repaintBoard()
{
    update();
}

void BoardWidget::paintEvent(QPaintEvent*)
{
    errorReport().guard("Error in Paint", [&] {
        const platform::gui::Bitmap* composed = picture();
        if (!composed || composed->isEmpty())
            return;
        QPainter painter(this);
        if (composed->width() == width() && composed->height() == height())
            painter.drawImage(QPoint(0, 0), composed->image());
        else
            painter.drawImage(rect(), composed->image());
    });
}

bool BoardWidget::event(QEvent* event)
{
    if (event->type() != QEvent::Gesture)
        return QWidget::event(event);
    auto* gestures = static_cast<QGestureEvent*>(event);
    auto* tap = static_cast<QTapGesture*>(gestures->gesture(Qt::TapGesture));
    if (!tap || tap->state() != Qt::GestureFinished)
        return QWidget::event(event);
    bool handled = false;
    errorReport().guard("Error in DoGesture", [&] {
        const QPointF at = tap->hasHotSpot() ? QPointF(mapFromGlobal(tap->hotSpot())) : tap->position();
        handled = tapped({static_cast<float>(at.x()), static_cast<float>(at.y())});
    });
    gestures->setAccepted(tap, handled);
    return true;
}

void BoardWidget::mousePressEvent(QMouseEvent* event)
{
    errorReport().guard("Error in MouseDown", [&] {
        pointerDown(platform::gui::mouseButtonOf(*event), platform::gui::shiftStateOf(*event),
                    platform::gui::positionOf(*event));
    });
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event)
{
    errorReport().guard("Error in MouseMove",
                        [&] { pointerMoved(platform::gui::shiftStateOf(*event), platform::gui::positionOf(*event)); });
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* event)
{
    errorReport().guard("Error in MouseUp", [&] {
        pointerUp(platform::gui::mouseButtonOf(*event), platform::gui::shiftStateOf(*event),
                  platform::gui::positionOf(*event));
    });
}

void BoardWidget::resizeEvent(QResizeEvent* event)
{
    errorReport().guard("Error in Resize", [&] {
        QWidget::resizeEvent(event);
        for (platform::gui::StyledLabel* layer : layers_)
            layer->setBounds({0, 0, static_cast<float>(width()), static_cast<float>(height())});
        viewResized();
    });
}

}  // namespace boardview
