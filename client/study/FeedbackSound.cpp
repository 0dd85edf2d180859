#include "client/study/FeedbackSound.h"

#include <exception>

#include "client/services/TLogger.h"
#include "platform/media/MediaStreams.h"
#include "platform/media/TAVPlayer.h"

namespace client::practice {

namespace {

// The media player, sound only. The player gets its own copy of the sound's bytes, shared with the
// stream registry, so nothing the screen does to its stream can reach the decoder.
class PlayerFeedbackSound final : public FeedbackSound {
public:
    PlayerFeedbackSound() { player_.VideoEnabled = false; }
    ~PlayerFeedbackSound() override { close(); }

    bool open(platform::MemoryStream& stream) override
    {
        close();
        auto copy = std::make_shared<platform::MemoryStream>(stream.storage());
        registration_ = platform::media::StreamRegistration(std::move(copy));
        try {
            player_.OpenMovie(registration_.name(".wav"), false, true);
        } catch (const std::exception& error) {
            TLogger::GetInstance()->d("lylf", this, std::string("feedback sound not played: ") + error.what());
            registration_.reset();
            return false;
        }
        return true;
    }

    void close() override
    {
        player_.CloseMovie();
        registration_.reset();
    }

private:
    platform::media::TAVPlayer player_;
    platform::media::StreamRegistration registration_;
};

}  // namespace

std::unique_ptr<FeedbackSound> makeFeedbackSound()
{
    return std::make_unique<PlayerFeedbackSound>();
}

}  // namespace client::practice
