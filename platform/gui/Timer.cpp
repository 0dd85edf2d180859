#include "platform/gui/Timer.h"

#include <QTimer>

#include "platform/gui/ErrorReport.h"

namespace platform::gui {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(int milliseconds, const char* operation) : operation_(operation)
    {
        timer_.setInterval(milliseconds);
        // Clocks that count ticks (the listening lesson's) would drift with a coarse timer, which may
        // stretch each interval by 5%.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!onTimer)
                return;
            const std::function<void()> handler = onTimer;
            runGuarded(operation_, handler);
        });
    }
    int interval() const override { return timer_.interval(); }
    void setInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
    bool enabled() const override { return timer_.isActive(); }
    void setEnabled(bool enabled) override
    {
        if (enabled == timer_.isActive())
            return;
        if (enabled)
            timer_.start();
        else
            timer_.stop();
    }

private:
    QTimer timer_;
    const char* operation_;
};

}  // namespace

std::unique_ptr<Timer> makeTimer(int milliseconds, const char* operation)
{
    return std::make_unique<QtTimer>(milliseconds, operation);
}

}  // namespace platform::gui
