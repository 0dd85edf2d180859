#pragma once
// Decoding of one movie or sound over FFmpeg, without threads or output: the player's worker pulls
// audio (signed 16-bit, interleaved, at the rate and channel count asked for) and video frames (32-bit
// RGB) from it in stream order. Media is read only through our own byte source, from a registered
// memory stream ("stream:N.ext") or a file, never through FFmpeg's protocols.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::media {

class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits on what a media file may ask us to allocate.
inline constexpr int MaxVideoWidth = 4096;
inline constexpr int MaxVideoHeight = 4096;
inline constexpr int MaxAudioChannels = 16;
inline constexpr int MaxSampleRate = 384000;

struct VideoFrame {
    double pts = 0;  // seconds from the start of the movie
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, 0xffRRGGBB, rows top to bottom
};

struct AudioChunk {
    double pts = 0;
    std::vector<std::int16_t> samples;  // interleaved, channels() per frame
};

class MediaDecoder {
public:
    struct Options {
        bool video = true;
        bool audio = true;
        int audioRate = 0;      // output rate; 0: the stream's own
        int audioChannels = 2;  // output channels, 1 or 2
    };

    // Opens name ("stream:" + id + extension, or a file name). abort, when given, ends a read in
    // progress as soon as it turns true. Throws MediaError when the media cannot be opened or has
    // neither a usable audio nor (with video on) a usable video stream.
    MediaDecoder(const std::string& name, const Options& options, const std::atomic<bool>* abort = nullptr);
    // Opens bytes in memory, the extension telling the kind as in a stream name.
    MediaDecoder(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& extension,
                 const Options& options, const std::atomic<bool>* abort = nullptr);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Seconds; 0 when the media does not say.
    double duration() const;
    bool hasAudio() const;
    bool hasVideo() const;
    // The stream's own rate and channel count (0 without audio).
    int sourceAudioRate() const;
    int sourceAudioChannels() const;
    // Output format of the audio chunks; may be changed before the first decode or after a seek.
    void setAudioOutput(int rate, int channels);
    int audioRate() const;
    int audioChannels() const;

    enum class Kind { Audio, Video };
    // The next decoded piece in stream order; false once every stream is drained (or the media ends in
    // damage). A damaged packet costs only itself.
    bool next(Kind& kind, AudioChunk& audio, VideoFrame& video);

    // Goes to seconds; pieces before it are left out by next(). Failing seeks end the media.
    void seek(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
