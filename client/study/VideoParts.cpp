/*
 * Joins a chapter's stored video parts into one memory stream under a byte cap, and inflates the
 * whole when a part carried the compression marker. JoinChapterVideo walks the sources, stops at
 * the first ".mov", and feeds each existing ".dat" file to VideoPartJoiner::addPartFile. finish
 * then hands over the bytes and leaves the joiner empty. Each append goes through reserveFor,
 * which throws VideoTooLarge before storage would pass maxBytes_ and never grows capacity past
 * that cap.
 */
#include "client/study/VideoParts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "client/services/BaseDataStructure.h"
#include "client/services/CommonUtils.h"
#include "client/services/LocalSourceFile.h"

namespace client::study {

namespace {

constexpr std::uint8_t kMarker0 = 0xE0;
constexpr std::uint8_t kMarker1 = 0x07;
// Parts are read in slices of this size, so a file that changes under us never makes us allocate
// more than the cap allows.
constexpr std::size_t kReadSlice = std::size_t{1} << 20;

}  // namespace

std::string_view SourceExtension(std::string_view sourceName)
{
    const auto dot = sourceName.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const auto separator = sourceName.find_last_of("/\\");
    // A dot inside a folder name does not count: "v1.0/part" gives "", while "dir/a.dat" gives
    // ".dat".
    if (separator != std::string_view::npos && separator > dot)
        return {};
    return sourceName.substr(dot);
}

VideoPartJoiner::VideoPartJoiner(std::size_t maxBytes)
    : maxBytes_(maxBytes), joined_(std::make_unique<platform::MemoryStream>())
{
}

void VideoPartJoiner::reserveFor(std::size_t more)
{
    auto& storage = joined_->storage();
    // This is written as a subtraction from the cap so that size plus more cannot overflow; the
    // stored size never passes maxBytes_, so the difference stays valid.
    if (more > maxBytes_ - storage.size())
        throw VideoTooLarge("the video parts hold more than " + std::to_string(maxBytes_) + " bytes");
    if (storage.size() + more > storage.capacity())
        storage.reserve(std::max(storage.size() + more, std::min(maxBytes_, storage.capacity() * 2)));
}

void VideoPartJoiner::addPart(std::span<const std::uint8_t> part)
{
    // The marker counts only at the very start of a part, and one marked part makes the whole join
    // compressed; a marked part of exactly two bytes appends nothing.
    if (part.size() >= 2 && part[0] == kMarker0 && part[1] == kMarker1) {
        part = part.subspan(2);
        compressed_ = true;
    }
    reserveFor(part.size());
    joined_->storage().append(part.data(), part.size());
}

void VideoPartJoiner::addPartFile(const std::string& path, const std::atomic<bool>* stop)
{
    platform::FileStream file(path, platform::FileStream::Mode::Read);
    const std::int64_t fileSize = file.size();
    if (fileSize < 0)
        throw platform::StreamError("cannot tell the size of " + path);
    auto& storage = joined_->storage();
    const std::size_t start = storage.size();

    std::uint8_t head[2] = {};
    // The two head bytes are read first so that a marker can be dropped without being stored; a
    // file under two bytes is appended whole.
    const std::size_t headSize = file.read(head, sizeof head);
    bool marked = headSize == 2 && head[0] == kMarker0 && head[1] == kMarker1;
    if (!marked) {
        reserveFor(headSize);
        storage.append(head, headSize);
    }
    // The size the file had is a hint for the reservation only; the reads below decide.
    const auto expected = static_cast<std::uint64_t>(fileSize);
    // Space is reserved only when the reported size fits the room left; a larger file gets no
    // reservation up front, and the loop stops at the cap.
    if (expected > headSize && expected - headSize <= maxBytes_ - storage.size())
        reserveFor(static_cast<std::size_t>(expected - headSize));
    for (;;) {
        const std::size_t room = maxBytes_ - storage.size();
        // At the cap, one more byte is probed: a file that ends exactly there is accepted, while a
        // longer one drops all of this part's bytes, head included, and throws.
        if (room == 0) {
            std::uint8_t probe = 0;
            if (file.read(&probe, 1) == 1) {
                storage.resizeUninitialized(start);
                throw VideoTooLarge("the video parts hold more than " + std::to_string(maxBytes_) + " bytes");
            }
            break;
        }
        // The stop flag is checked once per slice, so a stop is seen within one slice of reading.
        if (stop && stop->load(std::memory_order_relaxed)) {
            storage.resizeUninitialized(start);
            throw VideoJoinStopped();
        }
        const std::size_t slice = std::min(kReadSlice, room);
        const std::size_t at = storage.size();
        reserveFor(slice);
        // Each slice is sized first and read into directly, then trimmed to what the read
        // returned; a read of zero bytes is the end of the file.
        storage.resizeUninitialized(at + slice);
        const std::size_t got = file.read(storage.data() + at, slice);
        storage.resizeUninitialized(at + got);
        if (got == 0)
            break;
    }
    // compressed_ is set only after the whole part is in, so a part that throws leaves the flag as
    // it was.
    if (marked)
        compressed_ = true;
}

std::shared_ptr<platform::MemoryStream> VideoPartJoiner::finish(std::size_t maxInflated)
{
    // The joined stream is moved out and replaced before any inflating, so the joiner is empty
    // whatever the inflation gives.
    auto joined = std::move(joined_);
    joined_ = std::make_unique<platform::MemoryStream>();
    const bool compressed = std::exchange(compressed_, false);
    if (!compressed)
        return std::shared_ptr<platform::MemoryStream>(std::move(joined));
    auto movie = std::make_shared<platform::MemoryStream>();
    // Both streams are rewound: the joined one so it is read from its start, and the movie so it
    // plays from its start.
    joined->seek(0);
    InflateStream(*movie, *joined, maxInflated);
    movie->seek(0);
    return movie;
}

ChapterVideo JoinChapterVideo(const TSingleChapterItem& chapter, const std::string& folder, std::size_t maxBytes,
                              const std::atomic<bool>* stop)
{
    ChapterVideo video;
    video.parts = std::make_unique<VideoPartJoiner>(maxBytes);
    // Sources are visited in index order, so parts join in that order; a ".mov" met after some
    // ".dat" parts ends the walk with those parts kept.
    for (std::int32_t i = 0; i < chapter.SourceCount(); ++i) {
        const std::string& name = chapter.GetChapterSource(i).SourceName;
        const auto extension = SourceExtension(name);
        if (extension == ".mov") {
            video.movieFiles = true;
            break;
        }
        if (extension != ".dat")
            continue;
        const auto file = LocalSourceFileName(name);
        // A source without a local file name, or whose file is not a regular file, is skipped
        // instead of failing the join.
        if (!file)
            continue;
        // No separator is added: "dir/" and "a.dat" give "dir/a.dat".
        const std::string path = folder + *file;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        video.parts->addPartFile(path, stop);
    }
    return video;
}

}  // namespace client::study
