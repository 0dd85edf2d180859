/*
 * Shows error texts once through platform::showMessage, either at once or from a posted call.
 * shown_ holds each text raised and not cleared since, pending_ the texts still to show, and
 * posted_ whether a flush is already queued, so several raises before the event loop runs share
 * one flush.
 */
#include "platform/gui/ErrorReport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cstdio>

#include "platform/core/MessageHook.h"

namespace platform::gui {

// flush can throw through showMessage; a destructor must not let that out.
ErrorReport::~ErrorReport()
{
    try {
        flush();
    } catch (...) {
    }
}

void ErrorReport::setPoster(Poster poster)
{
    poster_ = std::move(poster);
}

void ErrorReport::raise(const std::string& text)
{
    // A text already in shown_ is dropped, even while it is still pending.
    if (!shown_.insert(text).second)
        return;
    pending_.push_back(text);
    if (!poster_) {
        flush();
        return;
    }
    // flush resets posted_, so the next raise after it posts again.
    if (posted_)
        return;
    posted_ = true;
    // The posted call captures this, so the report must outlive it.
    poster_([this] { flush(); });
}

void ErrorReport::cleared(std::string_view prefix)
{
    // shown_ is sorted, so the texts beginning with prefix form one run from lower_bound;
    // std::less<> lets a string_view search it.
    auto it = shown_.lower_bound(prefix);
    while (it != shown_.end() && std::string_view(*it).substr(0, prefix.size()) == prefix)
        it = shown_.erase(it);
}

void ErrorReport::flush()
{
    posted_ = false;
    std::vector<std::string> texts;
    // Swapping first means a showMessage that raises again adds to a fresh list.
    texts.swap(pending_);
    for (const std::string& text : texts)
        platform::showMessage(text);
}

ErrorReport::Poster eventLoopPoster(QObject* context)
{
    QPointer<QObject> guarded(context);
    return [guarded](std::function<void()> call) {
        // Once context is gone, the call runs at once rather than being dropped.
        if (!guarded) {
            call();
            return;
        }
        QMetaObject::invokeMethod(guarded.data(), [call = std::move(call)] { call(); }, Qt::QueuedConnection);
    };
}

void runGuarded(const char* operation, const std::function<void()>& body) noexcept
{
    try {
        body();
        return;
    } catch (...) {
    }
    // Reporting is guarded too, so nothing escapes this noexcept function; with an application the
    // message is queued, so no box opens inside the event being handled.
    try {
        std::string text = std::string("Error in ") + operation;
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [text] { platform::showMessage(text); }, Qt::QueuedConnection);
        else
            platform::showMessage(text);
    } catch (...) {
        std::fputs("an error could not be reported\n", stderr);
    }
}

}  // namespace platform::gui
