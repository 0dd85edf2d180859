#pragma once
// How the practice screen plays its feedback sounds: a WAV held in a memory stream, started at once.
// The screen owns the stream and closes the sound before it touches the stream again, so a player may
// read it for as long as the sound is open.

#include <memory>

#include "platform/core/Stream.h"

namespace client::practice {

class FeedbackSound {
public:
    virtual ~FeedbackSound() = default;
    // Opens the sound in stream (from position 0) and starts it; false when it cannot be played.
    virtual bool open(platform::MemoryStream& stream) = 0;
    // Stops and closes the open sound, if any.
    virtual void close() = 0;
};

// The player the screen uses unless another is installed.
std::unique_ptr<FeedbackSound> makeFeedbackSound();

}  // namespace client::practice
