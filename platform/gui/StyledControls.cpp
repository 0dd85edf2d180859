#include "platform/gui/StyledControls.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "platform/gui/ErrorReport.h"
#include "platform/gui/QtMouse.h"
#include "platform/gui/StyleBook.h"

namespace platform::gui {

void buildStyleLook(QWidget* owner, const std::string& style, QFrame*& look, std::vector<StyleTextElement*>& elements)
{
    elements.clear();
    delete look;
    look = nullptr;
    const StyleBook* book = StyleBook::installed();
    if (!book || !book->hasStyle(style))
        return;
    look = new QFrame(owner);
    look->setObjectName(QString::fromStdString(style));
    look->setAttribute(Qt::WA_TransparentForMouseEvents);
    look->setGeometry(owner->rect());
    look->lower();
    look->show();
    auto* layout = new QHBoxLayout(look);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet names the elements of a style by "#style #element" rules.
    for (const std::string& element : {std::string("showText")}) {
        if (!book->hasElement(style, element))
            continue;
        auto* text = new StyleTextElement(look, QString::fromStdString(element));
        layout->addWidget(text);
        elements.push_back(text);
    }
}

void StyleTextElement::paintEvent(QPaintEvent*)
{
    if (text().empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(height() * 0.6)));
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, QString::fromStdString(text()));
}

StyledButton::StyledButton(QWidget* parent) : StyledWidget(parent)
{
    connect(this, &QAbstractButton::clicked, [this] {
        if (!onClick)
            return;
        const std::function<void()> hook = onClick;
        runGuarded("Click", hook);
    });
}

void StyledButton::paintEvent(QPaintEvent*) {}

void StyledButton::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown) {
        const MouseHook hook = onMouseDown;
        runGuarded("MouseDown", [&] { hook(mouseButtonOf(*event), shiftStateOf(*event), positionOf(*event)); });
    }
    QAbstractButton::mousePressEvent(event);
}

void StyledButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (onMouseUp) {
        const MouseHook hook = onMouseUp;
        runGuarded("MouseUp", [&] { hook(mouseButtonOf(*event), shiftStateOf(*event), positionOf(*event)); });
    }
    QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace platform::gui
