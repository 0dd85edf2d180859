#pragma once
// How the text of a comment, name or header value of an SGF file goes into move text: escapes resolved
// ("\]" and "\[" become "】" and "【"), blanks removed, ASCII letters upper-cased, "<" and ">" made
// full-width so that they open or close no tag.

#include <cstddef>
#include <string_view>

namespace records {

// How many bytes the writer looks at at once: one, 16 (SSE2) or 64 with the byte compress of newer x86
// processors (AVX-512 VBMI2). Every kind writes the same text.
enum class SgfTextBlocks { Bytes, Narrow, Wide };

// The widest kind this processor runs.
SgfTextBlocks SgfFastestTextBlocks();

// Whether this processor runs blocks of that kind.
bool SgfRunsTextBlocks(SgfTextBlocks blocks);

// The room WriteSgfTextValue needs for a value of size bytes: three for each byte, and 64 past them.
constexpr std::size_t SgfTextValueRoom(std::size_t size)
{
    return 3 * size + 64;
}

// Writes the text of raw (the value as the file has it, escapes kept) from to, which has room for
// SgfTextValueRoom(raw.size()) bytes, and returns the end of the text. Bytes past raw up to readEnd (not
// before raw's end) may be read and are left alone: the text that holds the value, to its end.
char* WriteSgfTextValue(char* to, std::string_view raw, const char* readEnd,
                        SgfTextBlocks blocks = SgfFastestTextBlocks());

}  // namespace records
