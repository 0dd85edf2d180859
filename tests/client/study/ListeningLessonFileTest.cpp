/*
 * Tests reading a listening lesson from bytes laid out by the fixture writers: a magic number, a
 * header, then a record, an event list, board frames and audio, each with its length.
 * readListeningLesson returns null when the magic is another one, and throws ListeningFileError
 * when the lesson is damaged. Every damaged case starts from the same four-move spec, changes one
 * thing, and checks that the error text names the fault. The last test reads through a path
 * instead, and expects the same error when nothing can be read there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/study/ListeningLessonFile.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/BoardFrameWriter.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/RecordFileWriter.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

using client::study::ListeningFileError;
using client::study::readListeningLesson;
using fixtures::ListeningLessonSpec;

// Seven audio bytes, so the tests can check that the audio keeps its exact length.
ListeningLessonSpec fourMoves()
{
    return fixtures::gameLesson({.audio = {'O', 'g', 'g', 'S', 1, 2, 3}});
}

// Null for a foreign magic. Damage throws instead, so callers tell the two apart.
std::unique_ptr<client::study::ListeningLesson> read(const std::vector<std::uint8_t>& bytes)
{
    return readListeningLesson(bytes);
}

TEST(ListeningLessonFile, ReadsRecordEventsFramesAndAudio)
{
    auto lesson = read(fixtures::listeningLessonBytes(fourMoves()));
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->record->Count(), 4);
    EXPECT_EQ(lesson->record->BoardSize, 19);
    // One event more than moves: the head, at time 0 on frame offset 0, is the board before any
    // move.
    ASSERT_EQ(lesson->events->Count(), 5u);
    EXPECT_EQ(lesson->events->Head()->TimePoint, 0u);
    EXPECT_EQ(lesson->events->Head()->StreamPos, 0);
    // The frames are kept whole and start at their first byte.
    EXPECT_EQ(lesson->frames.size(), static_cast<std::int64_t>(fourMoves().frames.size()));
    EXPECT_EQ(lesson->frames.position(), 0);
    EXPECT_EQ(lesson->audio->toString(), std::string("OggS\x01\x02\x03", 7));
}

TEST(ListeningLessonFile, BytesAfterTheAudioAndListsWithoutEventsAreFine)
{
    ListeningLessonSpec spec = fourMoves();
    // Bytes after the audio are ignored and do not lengthen it, which stays at 7.
    spec.trailing = {9, 9, 9};
    auto lesson = read(fixtures::listeningLessonBytes(spec));
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->audio->size(), 7u);

    // An empty event list still makes a lesson, with zero events.
    spec.events = fixtures::timedEventListBytes({});
    lesson = read(fixtures::listeningLessonBytes(spec));
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->events->Count(), 0u);
}

TEST(ListeningLessonFile, AnotherMagicIsNoLesson)
{
    ListeningLessonSpec spec = fourMoves();
    spec.magic = 201409;
    EXPECT_FALSE(read(fixtures::listeningLessonBytes(spec)));
    // Four bytes are enough to read a magic, so a wrong one means no lesson rather than "too
    // short" (compare the 3-byte case below).
    EXPECT_FALSE(read({0, 0, 0, 0}));
}

struct DamagedCase {
    const char* name;
    const char* reason;  // part of the error's text
    // Changes the spec before its bytes are written.
    std::function<void(ListeningLessonSpec&)> damage;
};

class DamagedLessonFile : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedLessonFile, IsRefused)
{
    ListeningLessonSpec spec = fourMoves();
    GetParam().damage(spec);
    try {
        read(fixtures::listeningLessonBytes(spec));
        // Reached only when read did not throw. Any other exception type also fails the test.
        ADD_FAILURE() << "read";
    } catch (const ListeningFileError& error) {
        // The reason only has to appear somewhere in the message. The full text is printed when it
        // does not.
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
    }
}

// An event list pointing at the given frame offset.
void pointAt(ListeningLessonSpec& spec, std::int64_t at)
{
    // The first event stays on offset 0, so only the second one can fall outside the frames.
    spec.events = fixtures::timedEventListBytes({.events = {{1, 0, 0}, {2, 500, at}}});
}

// A zero or negative length means the section is missing. A length reaching past the file means
// the file ends inside it. An event must point below the frames' size, and at a frame that reads
// whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLessonFile,
    testing::Values(
        DamagedCase{"ShorterThanItsMagic", "too short", [](auto& s) { s.truncateTo = 3; }},
        DamagedCase{"CutInsideTheHeader", "inside its header", [](auto& s) { s.truncateTo = 600; }},
        DamagedCase{"CutInsideALength", "before the length of its record", [](auto& s) { s.truncateTo = 1032; }},
        DamagedCase{"RecordOfLengthZero", "has no record", [](auto& s) { s.lengths[0] = 0; }},
        DamagedCase{"EventsOfNegativeLength", "has no event list", [](auto& s) { s.lengths[1] = -1; }},
        DamagedCase{"FramesLongerThanTheFile", "ends inside its board frames", [](auto& s) { s.lengths[2] = std::int64_t{1} << 62; }},
        DamagedCase{"LengthWithTheTopBitSet", "has no board frames", [](auto& s) { s.lengths[2] = INT64_MIN; }},
        DamagedCase{"NoAudio", "has no audio", [](auto& s) { s.audio.clear(); }},
        DamagedCase{"CutInsideTheAudio", "ends inside its audio", [](auto& s) { s.truncateTo = fixtures::listeningLessonBytes(s).size() - 1; }},
        DamagedCase{"BlocksNotCompressed", "record is damaged", [](auto& s) { s.compress = false; }},
        DamagedCase{"RecordTooLargeOnceInflated", "record is damaged", [](auto& s) { s.record.assign(client::study::kMaxLessonRecordBytes + 1, ' '); }},
        DamagedCase{"RecordTextLongerThanItsBlock", "record cannot be read",
                    [](auto& s) { s.record = fixtures::recordFile({.text = "<Board size=\"19\" />", .textLength = 4000}); }},
        DamagedCase{"EventCountBeyondItsEvents", "event list cannot be read",
                    [](auto& s) { s.events = fixtures::timedEventListBytes({.events = {{1, 0, 0}}, .count = 3}); }},
        DamagedCase{"EventBeforeTheFrames", "outside its board frames", [](auto& s) { pointAt(s, -1); }},
        DamagedCase{"EventAtTheFramesEnd", "outside its board frames", [](auto& s) { pointAt(s, static_cast<std::int64_t>(s.frames.size())); }},
        DamagedCase{"EventOnAFrameCutShort", "board frame is damaged", [](auto& s) { pointAt(s, static_cast<std::int64_t>(s.frames.size()) - 50); }},
        DamagedCase{"EventFarBeyondTheFrames", "outside its board frames", [](auto& s) { pointAt(s, INT64_MAX); }},
        DamagedCase{"EventOnABrokenFrame", "board frame is damaged",
                    [](auto& s) {
                        // The second frame is built with markBytes 1000, and the event points at
                        // offset 117 of this stream.
                        s.frames = fixtures::frameStream({{}, {.markBytes = 1000}});
                        pointAt(s, 117);
                    }},
        DamagedCase{"FrameOfNoBoardSize", "board frame is damaged", [](auto& s) {
                        // A single frame with lastImageByte 200, pointed at from offset 0. The
                        // reason expected is a damaged frame.
                        s.frames = fixtures::frameStream({{.lastImageByte = 200}});
                        pointAt(s, 0);
                    }}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// A missing file and a directory are refused with the same error type as a damaged lesson.
TEST(ListeningLessonFile, FileThatCannotBeReadIsRefused)
{
    testsupport::TempDir dir;
    EXPECT_THROW(client::study::readListeningLessonFile(dir.file("missing.mCTN")), ListeningFileError);
    EXPECT_THROW(client::study::readListeningLessonFile(dir.path()), ListeningFileError);
}

}  // namespace
