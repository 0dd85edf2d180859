#include "client/study/FeedbackSound.h"

namespace client::practice {

namespace {

// Until the media layer plays sounds from memory the feedback stays silent; the animation and texts
// carry it.
class SilentFeedbackSound final : public FeedbackSound {
public:
    bool open(platform::MemoryStream&) override { return false; }
    void close() override {}
};

}  // namespace

std::unique_ptr<FeedbackSound> makeFeedbackSound()
{
    return std::make_unique<SilentFeedbackSound>();
}

}  // namespace client::practice
