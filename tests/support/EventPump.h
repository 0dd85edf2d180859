#pragma once
// Runs the Qt event loop of a test until a condition holds, so that calls posted from workers arrive.

#include <chrono>
#include <functional>

namespace testsupport {

// Processes events until done() is true or timeout has passed; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes events for the given time.
void pumpFor(std::chrono::milliseconds duration);

}  // namespace testsupport
