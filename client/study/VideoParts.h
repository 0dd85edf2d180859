#pragma once
// A video chapter's lesson as it is stored: the ".dat" sources are the parts of one movie, to be joined
// in source order. When a part begins with the marker bytes E0 07, the marker is dropped and the joined
// whole is one zlib stream to inflate. A chapter may instead carry ".mov" sources, which play from
// their files. Joining and inflating are capped, so a damaged or hostile chapter costs bounded memory.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Stream.h"

namespace client {
class TSingleChapterItem;
}

namespace client::study {

// Most bytes the joined parts may hold, and most the inflated movie may hold.
inline constexpr std::size_t kMaxJoinedVideo = std::size_t{1} << 30;

// The extension of a source name from its last "." (within the last path component), case kept; ""
// when there is none.
std::string_view SourceExtension(std::string_view sourceName);

// Thrown when a stop was asked for while the parts were read.
class VideoJoinStopped : public std::runtime_error {
public:
    VideoJoinStopped() : std::runtime_error("joining the video parts was stopped") {}
};

// Thrown when the parts hold more than the joiner's cap.
class VideoTooLarge : public std::length_error {
public:
    using std::length_error::length_error;
};

// Joins parts in the order they are added.
class VideoPartJoiner {
public:
    explicit VideoPartJoiner(std::size_t maxBytes = kMaxJoinedVideo);

    // Appends a part: without its first two bytes when they are E0 07 (and the whole is then
    // compressed), else whole; a part under two bytes is appended whole. Throws VideoTooLarge when
    // the joined bytes would pass the cap.
    void addPart(std::span<const std::uint8_t> part);
    // Appends the file at path as a part, reading no more than the cap leaves room for (a file that
    // grows while it is read is cut there). Throws StreamError when it cannot be read, VideoJoinStopped
    // (with nothing of the part kept) when stop turns true.
    void addPartFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

    bool compressed() const { return compressed_; }
    std::size_t size() const { return joined_->storage().size(); }

    // The movie: the joined bytes, inflated when compressed (into at most maxInflated bytes). Data that
    // does not inflate, or inflates past the cap, gives an empty stream. The joiner is empty after.
    std::shared_ptr<platform::MemoryStream> finish(std::size_t maxInflated = kMaxJoinedVideo);

private:
    void reserveFor(std::size_t more);

    std::size_t maxBytes_;
    std::unique_ptr<platform::MemoryStream> joined_;
    bool compressed_ = false;
};

// What the walk over a chapter's sources found.
struct ChapterVideo {
    // The joined ".dat" parts read before the walk stopped (not inflated yet).
    std::unique_ptr<VideoPartJoiner> parts;
    // A ".mov" source was met: the chapter plays its ".mov" files instead.
    bool movieFiles = false;
};

// Walks the chapter's sources in order, comparing extensions exactly: ".mov" ends the walk, ".dat"
// parts are read from folder + their local file name (a missing file is skipped), anything else is
// skipped. Throws StreamError for a part that is there but cannot be read, VideoTooLarge past the cap,
// VideoJoinStopped when stop turns true. Any thread.
ChapterVideo JoinChapterVideo(const TSingleChapterItem& chapter, const std::string& folder,
                              std::size_t maxBytes = kMaxJoinedVideo, const std::atomic<bool>* stop = nullptr);

}  // namespace client::study
