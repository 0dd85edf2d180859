#pragma once
// Set-up every board fuzz target runs once: message boxes go nowhere and the board pictures come from
// the source tree's artwork (AMBER_ASSETS_DIR of the target).

#include "fuzz/RecordChecks.h"
#include "platform/core/ProgramFolder.h"

namespace fuzzsupport {

inline void prepareBoardFuzzing()
{
    static const bool ready = [] {
        fuzzchecks::silenceMessages();
        platform::setProgramFolder(AMBER_ASSETS_DIR);
        return true;
    }();
    (void)ready;
}

}  // namespace fuzzsupport
