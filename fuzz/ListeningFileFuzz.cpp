// Reads arbitrary bytes as a listening lesson file. The first byte chooses the form of the rest: even,
// the bytes of a whole file; odd, the parts of a lesson that the harness compresses and puts together
// (a record of the length in the next two bytes, an event list of the length in the two after, the
// board frames in the remainder), so that the readers behind the zlib layer meet arbitrary bytes too.
// A lesson read must hold only events that point at whole, readable frames; then its clock runs over
// it, one tick at a time and with seeks, as the screen's would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "boardview/BoardFrame.h"
#include "client/study/LessonEventStepper.h"
#include "client/study/ListeningLessonFile.h"
#include "tools/fixtures/ListeningLessonWriter.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::vector<std::uint8_t> assembled(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        n = std::min(n, size - at);
        std::vector<std::uint8_t> part(data + at, data + at + n);
        at += n;
        return part;
    };
    auto length = [&] {
        const std::vector<std::uint8_t> bytes = take(2);
        return bytes.size() < 2 ? std::size_t{0} : std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8;
    };
    fixtures::ListeningLessonSpec spec;
    const std::size_t recordBytes = length();
    spec.record = take(recordBytes);
    const std::size_t eventBytes = length();
    spec.events = take(eventBytes);
    spec.frames = take(size - at);
    spec.audio = {'O', 'g', 'g', 'S'};
    return fixtures::listeningLessonBytes(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> file =
        data[0] % 2 ? assembled(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
    std::unique_ptr<client::study::ListeningLesson> lesson;
    try {
        lesson = client::study::readListeningLesson(file);
    } catch (const client::study::ListeningFileError&) {
        return 0;
    }
    if (!lesson)
        return 0;

    check(lesson->audio->size() > 0);
    client::study::TAuEventList& events = *lesson->events;
    for (const client::study::TSingleAuEventPoint* e = events.Head(); e; e = e->next) {
        check(e->StreamPos >= 0 && e->StreamPos + 4 <= lesson->frames.size());
        lesson->frames.seek(e->StreamPos + 4);
        boardview::readFrameBody(lesson->frames);  // must not throw: the reader checked it
    }

    client::study::LessonEventStepper stepper;
    stepper.reset(&events);
    stepper.first();
    std::uint32_t seekAt = 0;
    for (std::uint32_t t = 0, ticks = 0; ticks < 400; t += 200, ++ticks) {
        const bool jump = ticks % 50 == 49;
        if (jump)
            seekAt = seekAt * 1103515245u + 12345u;
        const client::study::LessonStep step = stepper.step(jump ? seekAt % 120000 : t, jump);
        if (step.change && step.event)
            check(step.event == stepper.shown() && step.event == events.CurrentNode());
    }
    return 0;
}
