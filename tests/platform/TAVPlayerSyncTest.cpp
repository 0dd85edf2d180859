// Sound against picture over a long play, for the kinds of file lessons come in. Each movie shows a
// white frame and sounds a tone burst at every whole second; the player's own record of when it showed
// each picture and handed each block of sound to the device tells how far apart they are.
#include "platform/media/TAVPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/MovieFiles.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using platform::media::TAVPlayer;
using Clock = TAVPlayer::Clock;

constexpr double MovieSeconds = 22;
constexpr double PlayedSeconds = 21;
constexpr double Tolerance = 0.040;

struct SyncMovie {
    const char* name;
    const char* file;
    std::vector<std::string> encoding;
    double soundStart = 0;  // seconds into the movie where the sound begins
    std::string soundSource = {};  // in place of the bursts at whole seconds
};

void PrintTo(const SyncMovie& movie, std::ostream* out) { *out << movie.name; }

std::string makeMovie(const testsupport::TempDir& dir, const SyncMovie& movie)
{
    // 235 is white in limited range; the frame numbers N that are whole seconds at 25 a second.
    const std::string picture = "color=c=black:s=320x240:r=25:d=" + std::to_string(MovieSeconds) +
                                ",format=yuv420p,geq=lum='if(eq(mod(N\\,25)\\,0)\\,235\\,16)':cb=128:cr=128";
    // A burst of 100 ms of 1 kHz at each whole second of the movie's time, the sound's own time being
    // shifted by where it starts.
    char sound[200];
    std::snprintf(sound, sizeof sound, "aevalsrc='if(lt(mod(t+%.3f,1),0.1),0.5*sin(2*PI*1000*t),0)':s=44100:d=%.3f",
                  movie.soundStart, MovieSeconds - movie.soundStart);
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", picture};
    if (movie.soundStart > 0)
        arguments.insert(arguments.end(), {"-itsoffset", std::to_string(movie.soundStart)});
    const std::string soundSource = movie.soundSource.empty() ? std::string(sound) : movie.soundSource;
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", soundSource, "-ac", "2"});
    arguments.insert(arguments.end(), movie.encoding.begin(), movie.encoding.end());
    const std::string path = dir.file(movie.file);
    return testsupport::runFfmpeg(arguments, path) ? path : std::string();
}

// What the player presented, gathered from its two threads.
class PresentationRecord {
public:
    void attach(TAVPlayer& player)
    {
        player.OnSoundPresented = [this](const TAVPlayer::PresentedSound& block) {
            std::lock_guard lock(mutex_);
            rate_ = block.rate;
            blocks_.push_back({block.at, samples_.size()});
            for (std::size_t i = 0; i < block.frames; ++i)
                samples_.push_back(block.samples[i * static_cast<std::size_t>(block.channels)]);
        };
        player.OnPicturePresented = [this](const TAVPlayer::PresentedPicture& shown) {
            const bool white = qGray(shown.picture.pixel(shown.picture.width() / 2, shown.picture.height() / 2)) > 128;
            if (white && !lastWhite_)
                flashes_.push_back({shown.at, shown.pts});
            lastWhite_ = white;
        };
    }

    // When each tone burst began to sound: its first loud sample after a quiet spell.
    std::vector<Clock::time_point> bursts() const
    {
        std::lock_guard lock(mutex_);
        std::vector<Clock::time_point> found;
        const auto quiet = static_cast<std::size_t>(rate_ * 3 / 10);
        std::size_t lastLoud = 0;
        bool heardAny = false;
        std::size_t block = 0;
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            if (std::abs(samples_[i]) < 8000)
                continue;
            if (!heardAny || i - lastLoud > quiet) {
                while (block + 1 < blocks_.size() && blocks_[block + 1].first <= i)
                    ++block;
                const double within = static_cast<double>(i - blocks_[block].first) / rate_;
                found.push_back(blocks_[block].at + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(within)));
            }
            heardAny = true;
            lastLoud = i;
        }
        return found;
    }

    struct Flash {
        Clock::time_point at;
        double pts;
    };
    const std::vector<Flash>& flashes() const { return flashes_; }

private:
    struct Block {
        Clock::time_point at;
        std::size_t first;  // index of its first sample
    };
    mutable std::mutex mutex_;
    int rate_ = 1;
    std::vector<Block> blocks_;
    std::vector<std::int16_t> samples_;  // the first channel
    std::vector<Flash> flashes_;
    bool lastWhite_ = false;
};

class SoundAndPicture : public testing::TestWithParam<SyncMovie> {};

TEST_P(SoundAndPicture, StayTogetherOverALongPlay)
{
    testsupport::TempDir dir;
    const std::string path = makeMovie(dir, GetParam());
    ASSERT_FALSE(path.empty());
    PresentationRecord record;
    TAVPlayer player;
    record.attach(player);
    bool finished = false;
    player.OnPlaybackFinished = [&] { finished = true; };
    player.OpenMovie(path, false, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished || player.Position() >= PlayedSeconds; }, 90s));
    player.CloseMovie();

    const auto bursts = record.bursts();
    std::vector<double> offsets;  // sound after picture, seconds
    for (const auto& flash : record.flashes()) {
        if (flash.pts < GetParam().soundStart - 0.01)
            continue;  // no sound to go with it
        double nearest = 1e9;
        for (const Clock::time_point burst : bursts) {
            const double offset = std::chrono::duration<double>(burst - flash.at).count();
            if (std::abs(offset) < std::abs(nearest))
                nearest = offset;
        }
        EXPECT_LE(std::abs(nearest), Tolerance) << "at flash " << offsets.size();
        offsets.push_back(nearest);
    }
    // Every second is marked; a flash lost to a dropped frame may be missing, not more.
    const auto marks = static_cast<std::size_t>(PlayedSeconds - std::ceil(GetParam().soundStart));
    EXPECT_GE(offsets.size(), marks - 1);
    EXPECT_GE(bursts.size(), marks);
    double sum = 0;
    double worst = 0;
    for (const double offset : offsets) {
        sum += offset;
        if (std::abs(offset) > std::abs(worst))
            worst = offset;
    }
    const double mean = offsets.empty() ? 0 : sum / static_cast<double>(offsets.size());
    std::printf("sound after picture, %s: mean %+.1f ms, worst %+.1f ms over %zu marks\n", GetParam().name,
                mean * 1000, worst * 1000, offsets.size());
    RecordProperty("mean_ms", std::to_string(mean * 1000));
    RecordProperty("worst_ms", std::to_string(worst * 1000));
}

const std::vector<std::string> H264Aac = {"-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-pix_fmt",
                                          "yuv420p", "-c:a", "aac", "-b:a", "96k"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    Movies, SoundAndPicture,
    testing::Values(SyncMovie{"interleaved_mp4", "interleaved.mp4", with(H264Aac, {"-movflags", "+faststart"})},
                    // A fragment every key frame, two seconds apart.
                    SyncMovie{"fragmented_mp4", "fragmented.mp4",
                              with(H264Aac, {"-movflags", "+frag_keyframe+empty_moov+default_base_moof"})},
                    SyncMovie{"late_sound_mp4", "late.mp4", H264Aac, 1.98},
                    SyncMovie{"mov", "movie.mov", H264Aac},
                    // Half a second of sound lost between two bursts, its timestamps kept, as a recording
                    // that dropped packets has it.
                    SyncMovie{"sound_gap_mkv", "gap.mkv", with(H264Aac, {"-af", "aselect='not(between(t,5.2,5.7))'"})},
                    // From 5.5 s on the sound's timestamps are 0.3 s earlier than its samples' count: the
                    // stamps repeat where the stretch overlaps what was already played, as joined recordings
                    // have it. The bursts are made to fall on whole seconds of the stamps.
                    SyncMovie{"sound_overlap_mkv", "overlap.mkv",
                              with(H264Aac, {"-af", "asetpts='if(gte(T,5.5),PTS-0.3/TB,PTS)'"}), 0,
                              "aevalsrc='if(lt(if(lt(t,5.5),mod(t,1),mod(t-0.3,1)),0.1),0.5*sin(2*PI*1000*t),0)'"
                              ":s=44100:d=" + std::to_string(MovieSeconds + 0.3)},
                    SyncMovie{"mjpeg_pcm_avi", "movie.avi",
                              {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}}),
    [](const testing::TestParamInfo<SyncMovie>& info) { return std::string(info.param.name); });

}  // namespace
