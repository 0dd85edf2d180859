#include "platform/media/MediaDecoder.h"

#include <gtest/gtest.h>

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Stream.h"
#include "platform/media/MediaStreams.h"
#include "platform/media/TAVPlayer.h"
#include "tests/support/EventPump.h"
#include "tests/platform/MovieFiles.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using namespace std::chrono_literals;
using platform::media::AudioChunk;
using platform::media::MediaDecoder;
using platform::media::MediaError;
using platform::media::VideoFrame;

struct Counts {
    int audioFrames = 0;  // sample frames
    int videoFrames = 0;
    double firstVideoPts = -1;
    std::uint32_t firstCorner = 0;
};

Counts decodeAll(MediaDecoder& decoder)
{
    Counts counts;
    MediaDecoder::Kind kind{};
    AudioChunk audio;
    VideoFrame video;
    while (decoder.next(kind, audio, video)) {
        if (kind == MediaDecoder::Kind::Audio) {
            counts.audioFrames += static_cast<int>(audio.samples.size()) / decoder.audioChannels();
        } else {
            if (counts.videoFrames == 0) {
                counts.firstVideoPts = video.pts;
                counts.firstCorner = video.pixel(30, 10);
            }
            ++counts.videoFrames;
        }
    }
    return counts;
}

std::shared_ptr<const std::vector<std::uint8_t>> share(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

TEST(MediaDecoder, DecodesEveryKindFromMemory)
{
    struct Case {
        const char* extension;
        std::vector<std::uint8_t> bytes;
        double duration;
        bool video;
        int audioFrames;  // at the stream's own rate
        int videoFrames;
    };
    const fixtures::ToneSpec tone{1.0, 8000, 1, 440};
    const Case cases[] = {
        {".wav", fixtures::writeWav(tone), 1.0, false, 8000, 0},
        {".ogg", fixtures::writeOggVorbis(tone), 1.0, false, 8000, 0},
        {".mov", fixtures::writeMovie({}), 2.0, true, 16000, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        MediaDecoder decoder(share(c.bytes), c.extension, {});
        EXPECT_NEAR(decoder.duration(), c.duration, 0.05);
        EXPECT_TRUE(decoder.hasAudio());
        EXPECT_EQ(decoder.hasVideo(), c.video);
        EXPECT_EQ(decoder.audioRate(), 8000);
        const Counts counts = decodeAll(decoder);
        EXPECT_NEAR(counts.audioFrames, c.audioFrames, 200);
        EXPECT_EQ(counts.videoFrames, c.videoFrames);
    }
}

// The sample course's lesson media: H.264 with AAC, and Vorbis, as the course server hands them out.
TEST(MediaDecoder, DecodesTheSampleLessonMedia)
{
    MediaDecoder movie(AMBER_ASSETS_DIR "/sample/lesson.mov", {});
    EXPECT_NEAR(movie.duration(), 8.0, 0.1);
    ASSERT_TRUE(movie.hasVideo());
    const Counts all = decodeAll(movie);
    EXPECT_GT(all.videoFrames, 8 * 10);
    EXPECT_NEAR(all.audioFrames, 8 * 22050, 2048);

    // An accurate seek lands on the frame at 5 s, not on the key frame before it.
    movie.seek(5.0);
    const Counts rest = decodeAll(movie);
    EXPECT_NEAR(rest.firstVideoPts, 5.0, 0.05);
    EXPECT_NEAR(rest.audioFrames, 3 * 22050, 2048);

    MediaDecoder::Options soundOnly;
    soundOnly.video = false;
    MediaDecoder audio(AMBER_ASSETS_DIR "/sample/lesson.ogg", soundOnly);
    EXPECT_NEAR(audio.duration(), 14.0, 0.1);
    EXPECT_FALSE(audio.hasVideo());
    EXPECT_NEAR(decodeAll(audio).audioFrames, 14 * 22050, 2048);
}

// The player takes sound and pictures at its own pace; taking all of one stream first loses nothing of
// the other, whose packets wait in their queue.
TEST(MediaDecoder, EachStreamIsTakenOnItsOwn)
{
    MediaDecoder decoder(share(fixtures::writeMovie({})), ".mov", {});
    AudioChunk audio;
    int audioFrames = 0;
    double lastEnd = 0;
    while (decoder.nextAudio(audio)) {
        EXPECT_NEAR(audio.pts, lastEnd, 1e-3);
        audioFrames += static_cast<int>(audio.samples.size()) / decoder.audioChannels();
        lastEnd = audio.pts + static_cast<double>(audio.samples.size()) / decoder.audioChannels() / decoder.audioRate();
    }
    EXPECT_NEAR(audioFrames, 16000, 200);
    VideoFrame video;
    int pictures = 0;
    while (decoder.nextVideo(video)) {
        EXPECT_NEAR(video.pts, pictures * 0.1, 1e-6);
        ++pictures;
    }
    EXPECT_EQ(pictures, 20);
}

TEST(MediaDecoder, ResamplesToTheRateAskedFor)
{
    MediaDecoder decoder(share(fixtures::writeWav({1.0, 8000, 1, 440})), ".wav", {});
    decoder.setAudioOutput(44100, 2);
    const Counts counts = decodeAll(decoder);
    EXPECT_NEAR(counts.audioFrames, 44100, 300);
}

TEST(MediaDecoder, SeekLeavesOutWhatLiesBefore)
{
    MediaDecoder decoder(share(fixtures::writeMovie({})), ".mov", {});
    decoder.seek(1.5);
    const Counts counts = decodeAll(decoder);
    EXPECT_EQ(counts.videoFrames, 5);
    EXPECT_NEAR(counts.firstVideoPts, 1.5, 1e-6);
    EXPECT_NEAR(counts.audioFrames, 4000, 100);
    // Frame 15 is grey 15 * 16 = 240, in RGB.
    EXPECT_NEAR(static_cast<int>(counts.firstCorner & 0xff), 240, 6);
}

// A test card of 8 x 8 blocks in four colours, each column of blocks shifted against the next, so a
// row read with the wrong length or a pixel out of place changes colour. The colours are given in
// limited-range YUV, as an encoder stores them; lossless H.264 keeps them exact.
struct CardColour {
    int y, u, v;
};
constexpr CardColour CardColours[] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {41, 240, 110}};

int cardColourAt(int x, int y) { return (x / 8 * 3 + y / 8) % 4; }

std::string cardPlane(const char* values[4])
{
    const std::string which = "st(0,mod(floor(X/SW/8)*3+floor(Y/SH/8),4));";
    return which + "if(eq(ld(0),0)," + values[0] + ",if(eq(ld(0),1)," + values[1] + ",if(eq(ld(0),2)," + values[2] +
           "," + values[3] + ")))";
}

std::uint32_t expectedRgb(const CardColour& c)
{
    const auto clamp = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    const double y = 1.164 * (c.y - 16);
    const std::uint32_t r = clamp(y + 1.596 * (c.v - 128));
    const std::uint32_t g = clamp(y - 0.392 * (c.u - 128) - 0.813 * (c.v - 128));
    const std::uint32_t b = clamp(y + 2.017 * (c.u - 128));
    return 0xff000000u | r << 16 | g << 8 | b;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// Widths that are not a whole number of the scaler's vectors made it write past the picture; every
// picture here ends at a guard page, so such a write faults in any build.
TEST(MediaDecoder, ConvertsPicturesOfAnyWidthPixelForPixel)
{
    testsupport::TempDir dir;
    testsupport::GuardedPictures guard;
    const char* luma[4] = {"16", "235", "81", "41"};
    const char* blue[4] = {"128", "128", "90", "240"};
    const char* red[4] = {"128", "128", "240", "110"};
    const std::string card = "format=yuv420p,geq=lum='" + cardPlane(luma) + "':cb='" + cardPlane(blue) + "':cr='" +
                             cardPlane(red) + "'";
    const struct {
        int width, height;
    } sizes[] = {{360, 360}, {426, 240}, {440, 40}, {368, 24}, {640, 16}, {1280, 72}, {376, 18}, {34, 34}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        const std::string path = dir.file("card" + std::to_string(size.width) + ".mp4");
        const std::string source = "color=c=black:s=" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   ":r=25:d=0.12," + card;
        ASSERT_TRUE(testsupport::runFfmpeg(
            {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"}, path));
        MediaDecoder decoder(path, {});
        VideoFrame frame;
        int frames = 0;
        while (decoder.nextVideo(frame)) {
            ++frames;
            ASSERT_EQ(frame.width, size.width);
            ASSERT_EQ(frame.height, size.height);
            ASSERT_GE(frame.stride, frame.width);
            int wrong = 0;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    if (!near(frame.pixel(x, y), expectedRgb(CardColours[cardColourAt(x, y)]), 6) && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << frame.pixel(x, y);
            ASSERT_EQ(wrong, 0);
        }
        EXPECT_EQ(frames, 3);
    }
}

// Other layouts real files come in take other paths through the scaler; each must stay inside its
// picture too.
TEST(MediaDecoder, ConvertsOtherLayoutsWithinThePicture)
{
    testsupport::TempDir dir;
    testsupport::GuardedPictures guard;
    const struct {
        const char* file;
        const char* size;
        std::vector<std::string> encoding;
    } movies[] = {
        {"mjpeg.avi", "426x240", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}},
        {"h264-444.mp4", "426x64", {"-c:v", "libx264", "-pix_fmt", "yuv444p"}},
        {"h264-422.mp4", "360x360", {"-c:v", "libx264", "-pix_fmt", "yuv422p"}},
        {"mpeg4.mp4", "440x40", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}},
        {"h264-10bit.mkv", "376x18", {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}},
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.file);
        const std::string source = std::string("color=c=gray:r=25:d=0.12:s=") + movie.size;
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", source};
        arguments.insert(arguments.end(), movie.encoding.begin(), movie.encoding.end());
        const std::string path = dir.file(movie.file);
        ASSERT_TRUE(testsupport::runFfmpeg(arguments, path));
        MediaDecoder decoder(path, {});
        VideoFrame frame;
        int frames = 0;
        while (decoder.nextVideo(frame)) {
            ++frames;
            EXPECT_NEAR(static_cast<int>(frame.pixel(frame.width - 1, frame.height - 1) & 0xff), 128, 12);
        }
        EXPECT_EQ(frames, 3);
    }
}

TEST(MediaDecoder, OpensRegisteredStreamsAndFiles)
{
    auto stream = std::make_shared<platform::MemoryStream>(fixtures::writeWav({0.5, 8000, 1, 440}));
    platform::media::StreamRegistration registration(stream);
    MediaDecoder fromStream(registration.name(".wav"), {});
    EXPECT_NEAR(fromStream.duration(), 0.5, 0.01);

    testsupport::TempDir dir;
    const std::string path = dir.path() + "/tone.wav";
    platform::writeWholeFile(path, stream->bytes());
    MediaDecoder fromFile(path, {});
    EXPECT_NEAR(fromFile.duration(), 0.5, 0.01);

    const std::string name = registration.name(".wav");
    registration.reset();
    EXPECT_THROW(MediaDecoder(name, {}), MediaError);
}

TEST(MediaDecoder, RefusesWhatItCannotPlay)
{
    const auto movie = fixtures::writeMovie({});
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        garbage,
        std::vector<std::uint8_t>(movie.begin(), movie.begin() + 40),
        std::vector<std::uint8_t>(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() / 2)),
    };
    for (const auto& bytes : refused)
        EXPECT_THROW(MediaDecoder(share(bytes), ".mov", {}), MediaError) << bytes.size();
    EXPECT_THROW(MediaDecoder("stream:999999999.mov", {}), MediaError);
    EXPECT_THROW(MediaDecoder("/no/such/file.mov", {}), MediaError);
    EXPECT_THROW(MediaDecoder("stream:99999999999999999999999.mov", {}), MediaError);
}

TEST(MediaDecoder, DamagedMiddleCostsOnlyItsPackets)
{
    auto movie = fixtures::writeMovie({});
    // Overwrite a stretch of frame data in the middle; the index at the end stays whole.
    for (std::size_t i = movie.size() / 3; i < movie.size() / 3 + 2000; ++i)
        movie[i] = static_cast<std::uint8_t>(i * 31);
    MediaDecoder decoder(share(movie), ".mov", {});
    const Counts counts = decodeAll(decoder);
    EXPECT_GT(counts.videoFrames, 10);
}

// A broadcast recording with a stretch lost in the middle: the demuxer finds its footing after the
// damage, so the movie goes on to its end rather than stopping there.
TEST(MediaDecoder, ReadsPastADamagedStretchToTheEnd)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("recording.ts");
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=12,noise=alls=30:allf=t",
                                        "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=12", "-c:v", "libx264",
                                        "-preset", "ultrafast", "-b:v", "4M", "-c:a", "aac", "-f", "mpegts"},
                                       path));
    const platform::ByteBuffer file = platform::readWholeFile(path);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    constexpr std::size_t Lost = std::size_t{1} << 20;
    ASSERT_GT(bytes.size(), 3 * Lost);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2 - Lost / 2), Lost, std::uint8_t{0});

    MediaDecoder decoder(share(bytes), ".ts", {});
    MediaDecoder::Kind kind{};
    AudioChunk audio;
    VideoFrame video;
    double lastPicture = 0;
    double soundEnd = 0;
    while (decoder.next(kind, audio, video)) {
        if (kind == MediaDecoder::Kind::Video)
            lastPicture = video.pts;
        else
            soundEnd = audio.pts + static_cast<double>(audio.samples.size()) / decoder.audioChannels() / decoder.audioRate();
    }
    EXPECT_GT(lastPicture, 11.8);
    EXPECT_GT(soundEnd, 11.8);
}

// Containers without an index (MPEG-TS) are sought by time stamps and land anywhere between key frames;
// the picture at the target must still decode, whole and the right one.
TEST(MediaDecoder, SeeksInAContainerWithoutAnIndexToTheRightPicture)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("numbered.ts");
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", testsupport::numberedFrames("64x32", 12), "-c:v",
                                        "libx264", "-g", "50", "-pix_fmt", "yuv420p", "-f", "mpegts"},
                                       path));
    MediaDecoder decoder(path, {});
    // Targets between key frames (every 2 s), on one, and before the first picture's decode time.
    for (const double target : {5.32, 9.88, 1.04, 11.48, 4.0, 0.0, 0.12}) {
        SCOPED_TRACE(target);
        decoder.seek(target);
        VideoFrame frame;
        ASSERT_TRUE(decoder.nextVideo(frame));
        EXPECT_NEAR(frame.pts, target, 0.001);
        EXPECT_EQ(testsupport::numberedFrameOf(frame.pixel(8, 16), frame.pixel(56, 16)),
                  static_cast<int>(std::lround(target * 25)));
    }
}

// A seek onto the end (or past the last picture) leaves out every picture before the target; the last
// one is still given, so there is a picture to show there.
TEST(MediaDecoder, ASeekToTheEndGivesTheLastPicture)
{
    testsupport::TempDir dir;
    for (const char* file : {"end.mp4", "end.ts"}) {
        SCOPED_TRACE(file);
        const std::string path = dir.file(file);
        ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", testsupport::numberedFrames("64x32", 4), "-c:v",
                                            "libx264", "-g", "50", "-pix_fmt", "yuv420p"},
                                           path));
        MediaDecoder decoder(path, {});
        decoder.seek(decoder.duration());
        VideoFrame frame;
        ASSERT_TRUE(decoder.nextVideo(frame));
        EXPECT_EQ(testsupport::numberedFrameOf(frame.pixel(8, 16), frame.pixel(56, 16)), 99);
        EXPECT_FALSE(decoder.nextVideo(frame));
    }
}

// A phone filmed upright stores its pictures on their side with a display matrix; the pictures come
// turned as ffmpeg itself turns them.
TEST(MediaDecoder, TurnsPicturesAsTheDisplayMatrixSays)
{
    testsupport::TempDir dir;
    // A white block in the top left corner of a 64 x 48 picture.
    const std::string stored = dir.file("stored.mp4");
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i",
                                        "color=c=black:s=64x48:r=25:d=0.2,drawbox=x=0:y=0:w=16:h=8:c=white:t=fill",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p"},
                                       stored));
    for (const int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        const std::string path = dir.file("rotate" + std::to_string(rotate) + ".mp4");
        ASSERT_TRUE(testsupport::runFfmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(rotate)},
                                           path));
        // How ffmpeg shows the movie: turned by its display matrix.
        const std::string shown = dir.file("shown" + std::to_string(rotate) + ".gray");
        ASSERT_TRUE(testsupport::runFfmpeg({"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray"}, shown));
        const platform::ByteBuffer expected = platform::readWholeFile(shown);

        MediaDecoder decoder(path, {});
        VideoFrame frame;
        ASSERT_TRUE(decoder.nextVideo(frame));
        const bool sideways = rotate % 180 != 0;
        EXPECT_EQ(frame.width, sideways ? 48 : 64);
        EXPECT_EQ(frame.height, sideways ? 64 : 48);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(frame.width * frame.height));
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if ((qGray(frame.pixel(x, y)) > 128) != (expected[static_cast<std::size_t>(y * frame.width + x)] > 128))
                    ++wrong;
        EXPECT_LE(wrong, 8);  // edges of the block, where the encoder blurs

        // The player shows it so: the picture's size is the turned one.
        platform::media::TAVPlayer player;
        player.OpenMovie(path, true, true);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !player.currentFrame().isNull(); }, 5s));
        EXPECT_EQ(player.pictureSize(), sideways ? QSize(48, 64) : QSize(64, 48));
    }
}

TEST(MediaStreams, NamesParseStrictly)
{
    using platform::media::parseStreamName;
    EXPECT_EQ(parseStreamName("stream:42.ogg")->id, 42u);
    EXPECT_EQ(parseStreamName("stream:42.ogg")->extension, ".ogg");
    EXPECT_EQ(parseStreamName("stream:7")->extension, "");
    EXPECT_FALSE(parseStreamName("stream:.ogg"));
    EXPECT_FALSE(parseStreamName("stream:12x.ogg"));
    EXPECT_FALSE(parseStreamName("stream:18446744073709551616.ogg"));
    EXPECT_EQ(parseStreamName("stream:18446744073709551615")->id, 18446744073709551615u);
    EXPECT_FALSE(parseStreamName("/data/stream:1.mov"));
    EXPECT_EQ(platform::media::streamName(5, ".wav"), "stream:5.wav");
}

TEST(MediaStreams, IdentitiesAreNeverGivenTwice)
{
    auto& registry = platform::media::MediaStreams::instance();
    auto stream = std::make_shared<platform::MemoryStream>();
    const auto first = registry.add(stream);
    registry.remove(first);
    const auto second = registry.add(stream);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.find(first), nullptr);
    EXPECT_EQ(registry.find(second), stream);
    registry.remove(second);
}

}  // namespace
