#include "client/shell/EscapeKey.h"

#include <QObject>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/gui/ErrorReport.h"

namespace client {

namespace {

constexpr const char* kCloserName = "escapeCloser";

// The close action, as a child of its panel (found by its name: the class has no meta-object of its own).
class EscapeCloser final : public QObject {
public:
    EscapeCloser(QWidget* panel, std::function<void()> close) : QObject(panel), panel_(panel), close_(std::move(close))
    {
        setObjectName(kCloserName);
    }
    QWidget* panel() const { return panel_; }
    void close() const
    {
        // A copy: the action may replace the panel's registration while it runs.
        const std::function<void()> action = close_;
        if (action)
            platform::gui::runGuarded("EscapePress", action);
    }

private:
    QWidget* panel_;
    std::function<void()> close_;
};

// The part of panel that its parents let the window show (a panel sliding in shows only a part).
QRect shownPart(const QWidget* window, const QWidget* panel)
{
    QRect part(panel->mapTo(window, QPoint(0, 0)), panel->size());
    for (const QWidget* parent = panel->parentWidget(); parent != nullptr && parent != window; parent = parent->parentWidget())
        part &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return part & window->rect();
}

// The window shows panel, or one of its children, somewhere in the part of it that can be seen (looked
// at in nine places, as a panel may have holes where the controls below show through).
bool inFront(QWidget* window, QWidget* panel)
{
    if (!panel->isVisible() || panel->window() != window)
        return false;
    const QRect part = shownPart(window, panel);
    if (part.isEmpty())
        return false;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QPoint at(part.left() + part.width() * (2 * column + 1) / 6, part.top() + part.height() * (2 * row + 1) / 6);
            const QWidget* shown = window->childAt(at);
            if (shown == panel || (shown != nullptr && panel->isAncestorOf(shown)))
                return true;
        }
    }
    return false;
}

}  // namespace

void CloseOnEscape(QWidget* panel, std::function<void()> close)
{
    new EscapeCloser(panel, std::move(close));
}

bool PressEscape(QWidget* window)
{
    if (window == nullptr)
        return false;
    std::vector<const EscapeCloser*> seen;
    for (const QObject* child : window->findChildren<QObject*>(kCloserName)) {
        const auto* closer = dynamic_cast<const EscapeCloser*>(child);
        if (closer != nullptr && inFront(window, closer->panel()))
            seen.push_back(closer);
    }
    for (const EscapeCloser* closer : seen) {
        bool holdsAnother = false;
        for (const EscapeCloser* other : seen)
            holdsAnother = holdsAnother || (other != closer && closer->panel()->isAncestorOf(other->panel()));
        if (!holdsAnother) {
            closer->close();
            return true;
        }
    }
    return false;
}

}  // namespace client
