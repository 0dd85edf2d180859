#include "client/shell/SharedTipFrame.h"

namespace client {

namespace {
TTipFrame* sharedFrame = nullptr;
}

TTipFrame* SharedTipFrame()
{
    return sharedFrame;
}

void SetSharedTipFrame(TTipFrame* frame)
{
    sharedFrame = frame;
}

}  // namespace client
