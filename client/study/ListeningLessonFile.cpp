#include "client/study/ListeningLessonFile.h"

#include <algorithm>
#include <filesystem>

#include "boardview/BoardFrame.h"
#include "client/study/LittleEndian.h"
#include "platform/core/Zlib.h"

namespace client::study {

namespace {

const char* const kBlockNames[] = {"record", "event list", "board frames", "audio"};

// Walks the blocks of a file, each behind its int64 length.
class BlockReader {
public:
    explicit BlockReader(std::span<const std::uint8_t> bytes, std::size_t at) : bytes_(bytes), at_(at) {}

    std::span<const std::uint8_t> next(int index)
    {
        const std::string name = kBlockNames[index];
        if (bytes_.size() - at_ < 8)
            throw ListeningFileError("lesson file ends before the length of its " + name);
        const std::int64_t length = littleEndian<std::int64_t>(bytes_.data() + at_);
        at_ += 8;
        if (length <= 0)
            throw ListeningFileError("lesson file has no " + name);
        if (static_cast<std::uint64_t>(length) > bytes_.size() - at_)
            throw ListeningFileError("lesson file ends inside its " + name);
        std::span<const std::uint8_t> block = bytes_.subspan(at_, static_cast<std::size_t>(length));
        at_ += block.size();
        return block;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

platform::ByteBuffer inflated(std::span<const std::uint8_t> block, std::size_t limit, int index)
{
    try {
        return platform::inflateBuffer(block, limit);
    } catch (const platform::ZlibError& error) {
        throw ListeningFileError(std::string("lesson file's ") + kBlockNames[index] + " is damaged: " + error.what());
    }
}

// Every frame an event points at must be shown whole; each distinct frame is checked once.
void checkFrames(const TAuEventList& events, platform::MemoryStream& frames)
{
    std::vector<std::int64_t> positions;
    positions.reserve(events.Count());
    for (const TSingleAuEventPoint* e = events.Head(); e; e = e->next)
        positions.push_back(e->StreamPos);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    for (const std::int64_t at : positions) {
        if (at < 0 || at > frames.size() - 4)
            throw ListeningFileError("lesson event points outside its board frames");
        frames.seek(at + 4);
        try {
            boardview::readFrameBody(frames);
        } catch (const std::exception& error) {
            throw ListeningFileError(std::string("lesson board frame is damaged: ") + error.what());
        }
    }
}

}  // namespace

std::unique_ptr<ListeningLesson> readListeningLesson(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        throw ListeningFileError("lesson file is too short");
    if (littleEndian<std::int32_t>(bytes.data()) != kListeningFileMagic)
        return nullptr;
    if (bytes.size() - 4 < kListeningHeaderBytes)
        throw ListeningFileError("lesson file ends inside its header");
    BlockReader blocks(bytes, 4 + kListeningHeaderBytes);
    const std::span<const std::uint8_t> recordBlock = blocks.next(0);
    const std::span<const std::uint8_t> eventBlock = blocks.next(1);
    const std::span<const std::uint8_t> frameBlock = blocks.next(2);
    const std::span<const std::uint8_t> audioBlock = blocks.next(3);

    auto lesson = std::make_unique<ListeningLesson>();
    {
        platform::MemoryStream recordStream(inflated(recordBlock, kMaxLessonRecordBytes, 0));
        lesson->record = std::make_unique<records::forplay::TAliasQipu>();
        lesson->record->OnSendOut = [](std::string&) {};
        try {
            lesson->record->LoadFromStream(recordStream);
        } catch (const std::exception& error) {
            throw ListeningFileError(std::string("lesson record cannot be read: ") + error.what());
        }
    }
    {
        platform::MemoryStream eventStream(inflated(eventBlock, kMaxLessonEventBytes, 1));
        lesson->events = std::make_unique<TAuEventList>();
        try {
            lesson->events->LoadFromStream(eventStream);
        } catch (const std::exception& error) {
            throw ListeningFileError(std::string("lesson event list cannot be read: ") + error.what());
        }
    }
    lesson->frames = platform::MemoryStream(inflated(frameBlock, kMaxLessonFrameBytes, 2));
    checkFrames(*lesson->events, lesson->frames);
    lesson->frames.seek(0);
    lesson->audio = std::make_shared<const platform::MemoryStream>(audioBlock);
    return lesson;
}

std::unique_ptr<ListeningLesson> readListeningLessonFile(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw ListeningFileError("lesson file cannot be read: " + path);
    if (size > kMaxListeningFileBytes)
        throw ListeningFileError("lesson file is too large: " + path);
    platform::ByteBuffer bytes;
    try {
        bytes = platform::readWholeFile(path);
    } catch (const platform::StreamError&) {
        throw ListeningFileError("lesson file cannot be read: " + path);
    }
    return readListeningLesson(bytes.span());
}

}  // namespace client::study
