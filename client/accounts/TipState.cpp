#include "client/accounts/TipState.h"

#include <utility>

namespace client {

void TipState::show(std::string text, bool autoHide, Clock::time_point now)
{
    text_ = std::move(text);
    visible_ = true;
    // A progress tip that replaces a result tip must not vanish on the result tip's schedule.
    if (autoHide)
        hideAt_ = now + kAutoHideDelay;
    else
        hideAt_.reset();
}

void TipState::hide()
{
    visible_ = false;
    hideAt_.reset();
}

bool TipState::expire(Clock::time_point now)
{
    if (!visible_ || !hideAt_ || now < *hideAt_)
        return false;
    hide();
    return true;
}

}  // namespace client
