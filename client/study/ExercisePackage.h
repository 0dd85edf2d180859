#pragma once
// The practice problems of a chapter: its exercise package (a chapter package) holds a problem list,
// "chapter" + chapter id + ".txt", one entry name a line, and the problem entries it names, each an
// SGF file (extension SGF in any letter case) or a game record file.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Stream.h"
#include "records/TAliasQipu.h"

namespace client::practice {

// Most problems a list names; the lines after that are not read.
inline constexpr std::size_t kMaxProblems = 100000;
// Largest problem entry read; a larger one is refused rather than converted.
inline constexpr std::int64_t kMaxProblemBytes = std::int64_t{64} << 20;

class ProblemLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of the problem list entry of a chapter.
std::string ProblemListEntry(const std::string& chapterId);

// The entry names of a problem list's bytes: UTF-8 or UTF-16 after a byte-order mark, otherwise code
// page 936; one name a line, untrimmed. Empty lines name no problem and are left out.
std::vector<std::string> ReadProblemList(std::string_view bytes);

// Whether an entry holds SGF text: the extension after the last ".", past the last "\", "/" or ":",
// is SGF in any letter case.
bool IsSgfEntry(std::string_view name);

// Adds the problem held by an entry's bytes to record (callers empty it first), reading the stream
// from its start: SGF is converted, and its header's board size becomes the record's; anything else
// is read as a record file. A board size of 0 becomes 19. Throws ProblemLoadError when the bytes are
// too many or the board size lies outside 1 to 21, and passes on the record loaders' errors.
void LoadProblemRecord(const std::string& name, platform::MemoryStream& bytes, records::fordead::TAliasQipu& record);

}  // namespace client::practice
