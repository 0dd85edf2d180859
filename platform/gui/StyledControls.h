#pragma once
// Qt widgets that are Controls: they take their look from the installed style book (StyleBook.h) by
// style name, keep their own visible flag the way the board expects (a new control is visible once it
// has a parent; Qt hides a widget that changes parents, so whoever moves one calls setVisible with
// isVisible() afterwards), and can keep their position and size in proportion to the parent's.

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QResizeEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Control.h"

namespace platform::gui {

class StyleTextElement;

// Replaces look and elements by the look of style in the installed style book: a frame named after the
// style (so the sheet's "#style" rules paint it) holding a text element for each element the book
// names. No style book or an unknown style leaves no look.
void buildStyleLook(QWidget* owner, const std::string& style, QFrame*& look, std::vector<StyleTextElement*>& elements);

// The shared part of the styled widgets. Base is the Qt widget class, Interface Control or Button.
template <typename Base, typename Interface>
class StyledWidget : public Base, public Interface {
public:
    // A name given here is in place before the style sheet first styles the widget.
    explicit StyledWidget(QWidget* parent = nullptr, const QString& name = {}) : Base(parent)
    {
        this->setObjectName(name);
        if (parent)
            Base::setVisible(true);
    }

    std::string name() const override { return this->objectName().toStdString(); }
    void setName(const std::string& name) override { this->setObjectName(QString::fromStdString(name)); }
    RectF bounds() const override { return bounds_; }
    void setBounds(const RectF& bounds) override
    {
        bounds_ = bounds;
        applyGeometry();
    }
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override
    {
        visible_ = visible;
        if (this->parentWidget())
            Base::setVisible(visible);
    }
    void bringToFront() override { this->raise(); }
    bool hitTest() const override { return !this->testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setHitTest(bool takesMouse) override { this->setAttribute(Qt::WA_TransparentForMouseEvents, !takesMouse); }
    void repaint() override { this->update(); }

    std::string styleLookup() const override { return style_; }
    void setStyleLookup(const std::string& style) override
    {
        style_ = style;
        applyStyle();
    }
    Control* findStyleResource(const std::string& name) override;

    std::string text() const override { return text_; }
    void setText(const std::string& text) override
    {
        text_ = text;
        this->update();
    }

    // With true the control keeps its position and size in proportion to its parent's size.
    void setAlignScale(bool scale)
    {
        alignScale_ = scale;
        watchParent();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange)
            watchParent();
        return Base::event(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        if (look_)
            look_->setGeometry(this->rect());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (alignScale_ && watched == this->parentWidget() && event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            const QSize before = resize->oldSize();
            const QSize after = resize->size();
            if (before.width() > 0 && before.height() > 0) {
                const float sx = static_cast<float>(after.width()) / static_cast<float>(before.width());
                const float sy = static_cast<float>(after.height()) / static_cast<float>(before.height());
                setBounds({bounds_.left * sx, bounds_.top * sy, bounds_.right * sx, bounds_.bottom * sy});
            }
        }
        return Base::eventFilter(watched, event);
    }

private:
    void applyGeometry()
    {
        const int left = roundToInt(bounds_.left);
        const int top = roundToInt(bounds_.top);
        this->setGeometry(left, top, roundToInt(bounds_.right) - left, roundToInt(bounds_.bottom) - top);
    }
    void applyStyle() { buildStyleLook(this, style_, look_, elements_); }
    void watchParent()
    {
        if (watchedParent_)
            watchedParent_->removeEventFilter(this);
        watchedParent_ = alignScale_ ? this->parentWidget() : nullptr;
        if (watchedParent_)
            watchedParent_->installEventFilter(this);
    }

    RectF bounds_;
    bool visible_ = true;
    bool alignScale_ = false;
    QWidget* watchedParent_ = nullptr;
    std::string style_;
    std::string text_;
    QFrame* look_ = nullptr;
    std::vector<StyleTextElement*> elements_;
};

// A text element inside a style ("showText"): writes its text centred, in the colour and font family
// the style sheet gives it, sized to its height.
class StyleTextElement final : public StyledWidget<QWidget, Control> {
public:
    StyleTextElement(QWidget* parent, const QString& name) : StyledWidget(parent, name)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label: a styled rectangle that lets the mouse through.
class StyledLabel final : public StyledWidget<QWidget, Control> {
public:
    explicit StyledLabel(QWidget* parent = nullptr) : StyledWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// A button whose hooks run mouse-down on a press, then mouse-up and click on the release.
class StyledButton final : public StyledWidget<QAbstractButton, Button> {
public:
    explicit StyledButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

template <typename Base, typename Interface>
Control* StyledWidget<Base, Interface>::findStyleResource(const std::string& name)
{
    for (StyleTextElement* element : elements_)
        if (element->name() == name)
            return element;
    return nullptr;
}

}  // namespace platform::gui
