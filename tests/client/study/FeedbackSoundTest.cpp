// The practice's feedback sounds through the media player: a WAV from memory plays, and bytes that are
// no sound are refused without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "client/study/FeedbackSound.h"

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A tenth of a second of a 440 Hz tone, 8 kHz, 16-bit mono.
std::vector<std::uint8_t> toneWav()
{
    constexpr std::uint32_t samples = 800;
    std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F'};
    put32(wav, 36 + samples * 2);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, 8000);
    put32(wav, 16000);
    put16(wav, 2);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        put16(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / 8000))));
    return wav;
}

TEST(FeedbackSound, AWavFromMemoryPlaysAndClosesAndTheStreamStaysTheCallers)
{
    const auto sound = client::practice::makeFeedbackSound();
    platform::MemoryStream stream(toneWav());
    EXPECT_TRUE(sound->open(stream));
    // The player keeps its own copy: the screen may empty its stream at once.
    stream.clear();
    sound->close();
    sound->close();

    platform::MemoryStream again(toneWav());
    EXPECT_TRUE(sound->open(again));
    EXPECT_TRUE(sound->open(again));  // a second sound closes the first
}

TEST(FeedbackSound, BytesThatAreNoSoundAreRefused)
{
    const auto sound = client::practice::makeFeedbackSound();
    platform::MemoryStream junk(std::string("RIFF-not-a-sound"));
    EXPECT_FALSE(sound->open(junk));
    platform::MemoryStream empty;
    EXPECT_FALSE(sound->open(empty));
    sound->close();
}

}  // namespace
