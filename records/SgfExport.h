#pragma once
// Writing a record's main line as an SGF file (UTF-8, CA[UTF-8]): the header as game-info properties,
// the setup stones, comment and marks in the root node, a handicap as HA and AB, one node per move
// with its added stones, comment and marks. Values are escaped as SGF requires.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// The SGF letter of a board letter in either case: A..H give a..h, J..T give i..s, W gives t; '\0'
// for any other letter.
char GetSgfCor(char letter);
// As GetSgfCor, with def for letters that have no SGF letter.
char GetSgfCorDef(char letter, char def);

// The text trimmed, each CR and each LF removed together with the blanks and control characters that
// follow it.
std::string RemoveLineBreaks(std::string_view text);

// The SGF text of a line text as the records' SaveToString writes it: eleven header lines (board size,
// time, white, black, location, name, comment author, result, versions, copyright), then the moves,
// written by writeSgf. boardSize places the handicap stones (19 when it is not positive).
std::string QipuStrToSgf(std::string_view lineText, int boardSize);

// The one SGF writer, behind QipuStrToSgf and the records' SaveToSgfFile. The root node holds the
// header (eight lines in line-text order: size, time, white, black, location, name, comment author,
// result) and the setup item's stones, comment and marks ("I[00" stones "]" and its tags). Then one
// node per move of the move text's line: a board move or pass ("tt") with its added stones, comment
// and marks, a handicap as HA and AB; variation blocks and other tags are left out, and so are moves
// on no SGF point. A first move that carries added stones is the setup position of a problem: it
// goes into the root with its stones, unless the move after it is of its own colour while it carries
// stones of the other colour (the importer would put the setup on one of those). So does the first
// move of a problem record (problem), which the board shows as where the problem starts: the importer
// asks the student for the first move of a file without setup stones. A problem record that starts
// with a pass (an empty board, as the importer writes one) gives the root its comment and marks only.
// Lines end with CR LF.
std::string writeSgf(std::span<const std::string_view> headerLines, std::string_view setupItem,
                     std::string_view moves, int boardSize, bool problem = false);

// A value with "\" and "]" escaped.
std::string escapeSgfValue(std::string_view value);
// AB and AW of stone entries ("B" or "W", column letter, row letter); the colour of firstColour
// ('B' or 'W') is written first. Entries without SGF letters are left out.
std::string sgfStoneProperties(std::string_view stoneEntries, char firstColour);
// CR, TR, MA, SQ and LB of mark entries (kind, column letter, row letter). Kinds without an SGF
// property and points without SGF letters are left out.
std::string sgfMarkProperties(std::string_view markEntries);
// HA, and for 2 to 9 stones AB with the handicap points of the board's size.
std::string sgfHandicapProperties(char countDigit, int boardSize);

}  // namespace records
