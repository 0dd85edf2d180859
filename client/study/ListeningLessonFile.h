#pragma once
// Listening lesson files (".mCTN"): a game record, the timed events, the board frames the events point
// at and the commentary audio (OGG), in one file. No Qt.
//
// Layout, little-endian: magic int32 201408 | 1024-byte header (not used) | four blocks, each an int64
// length and its bytes: the zlib-compressed record file, the zlib-compressed event list, the
// zlib-compressed frame stream, and the audio as it is. Bytes after the fourth block are ignored.
//
// Nothing in the file is trusted: each length is checked against the bytes that follow it, each block
// may inflate only to its own limit, the record and the event list must read in full, and every event
// must point at a whole, well-formed frame. A file that fails any of this is refused whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/study/TAuEventList.h"
#include "platform/core/Stream.h"
#include "records/TAliasQipu.h"

namespace client::study {

constexpr std::int32_t kListeningFileMagic = 201408;
constexpr std::size_t kListeningHeaderBytes = 1024;

// Limits on what a lesson may hold; more marks a damaged file.
constexpr std::size_t kMaxListeningFileBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxLessonRecordBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxLessonEventBytes = 8 + TAuEventList::kEventBytes * TAuEventList::kMaxEvents;
constexpr std::size_t kMaxLessonFrameBytes = std::size_t{256} << 20;

// A lesson file that cannot be used: the text says what is wrong with it.
class ListeningFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ListeningLesson {
    std::unique_ptr<records::forplay::TAliasQipu> record;
    std::unique_ptr<TAuEventList> events;
    // The inflated frame stream; every event's StreamPos is the offset of a frame's time stamp in it.
    platform::MemoryStream frames;
    // Shared with the player, which may still read it after the lesson is gone.
    std::shared_ptr<const platform::MemoryStream> audio;
};

// Reads a lesson from the bytes of its file. Returns none when the bytes do not begin with the
// lesson magic (not a lesson file); throws ListeningFileError when they do but the lesson is damaged.
std::unique_ptr<ListeningLesson> readListeningLesson(std::span<const std::uint8_t> bytes);

// Reads the file at path as readListeningLesson does; a file that cannot be read or is larger than
// kMaxListeningFileBytes throws ListeningFileError.
std::unique_ptr<ListeningLesson> readListeningLessonFile(const std::string& path);

}  // namespace client::study
