// The record's loaders and savers: record files, streams, record texts, line texts and SGF files.
#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "records/Coordinates.h"
#include "records/DrawingData.h"
#include "records/MoveText.h"
#include "records/RecordText.h"
#include "records/SgfExport.h"
#include "records/TAliasQipu.h"

namespace records {
namespace {

// The view borrows the bytes without copying them, so it is only valid while the buffer that owns
// them is alive.
std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Clamps to one byte instead of wrapping: 300 becomes 255 and -4 becomes 0.
std::uint8_t versionOf(std::int32_t value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// A size no board can have would reach the board's allocation: such files get the usual 19.
std::int32_t boardSizeOf(std::int32_t value)
{
    // For example, a size of 0 or a negative size yields 19.
    return value >= 1 && value <= kMaxBoardSize ? value : 19;
}

TEditType typeOf(std::int32_t value)
{
    // Only 0 to 3 name an edit type; any other value, such as 7, falls back to teNormal.
    return value >= 0 && value <= 3 ? static_cast<TEditType>(value) : TEditType::teNormal;
}

// A decimal line of a line text, or fallback when it is not a number.
std::int32_t decimalOr(std::string_view line, std::int32_t fallback)
{
    // Only ConversionError from parseDecimal is turned into the fallback; any other exception
    // passes through to the caller.
    try {
        return parseDecimal(trimText(line));
    } catch (const ConversionError&) {
        return fallback;
    }
}

// A line text starts with this many header lines before its moves; readLineText and SaveToString
// both rely on this count.
constexpr std::size_t kLineTextHeaders = 11;

}  // namespace

template <Variant V>
void BasicAliasQipu<V>::LoadFromFile(const std::string& FileName)
{
    // The file name is passed on so a drawing side file named by the record's link can be found
    // next to the record.
    const platform::ByteBuffer bytes = platform::readWholeFile(FileName);
    loadRecordBytes(bytes.span(), false, FileName);
}

template <Variant V>
void BasicAliasQipu<V>::LoadFromStream(platform::Stream& inStream)
{
    platform::ByteBuffer bytes;
    // A negative stream size is read as 0. Seeking to 0 reads the whole stream whatever its
    // position was. An empty file name means no side file is ever looked up.
    bytes.resizeUninitialized(static_cast<std::size_t>(std::max<std::int64_t>(inStream.size(), 0)));
    inStream.seek(0);
    inStream.readExact(bytes.data(), bytes.size());
    loadRecordBytes(bytes.span(), true, {});
}

template <Variant V>
void BasicAliasQipu<V>::loadRecordBytes(std::span<const std::uint8_t> bytes, bool fromStream,
                                        const std::string& fileName)
{
    // Cleared first so drawing blocks of a previously loaded record cannot leak into one whose
    // file carries none.
    DrawingDataStream.clear();
    RecordFileParts parts = readRecordFile(bytes);
    switch (parts.magic) {
    case kRecordFileUnread:
        // A problem record read from a stream with no recognised record header is left unloaded;
        // only its drawings were cleared.
        if (V == Variant::Problem && fromStream)
            return;
        // Unrecognised bytes are decoded as a plain text file and read as a line text.
        readLineText(platform::decodeTextFile(asText(bytes)));
        return;
    case kRecordFileAnsi:
    case kRecordFileBase64:
        // Both record-file forms carry embedded drawing blocks and a tagged record text; the
        // blocks must be in place before the Init element asks for offsets.
        DrawingDataStream = std::move(parts.drawingData);
        readRecordText(parts.text, fileName);
        return;
    default:
        // Any other recognised header holds a line text.
        readLineText(parts.text);
        return;
    }
}

template <Variant V>
void BasicAliasQipu<V>::readRecordText(std::string_view text, const std::string& sideFileOf)
{
    RecordTextScanner scanner(text);
    for (;;) {
        // Tokens are read until an empty one marks the end; only a token following "<" is taken as
        // an element name.
        const std::string_view token = scanner.ReadXmlToken();
        if (token.empty())
            return;
        if (token != "<")
            continue;
        const std::string_view name = scanner.ReadXmlToken();
        if (name == "Basic_info") {
            // Maps attribute names to string members. Unknown keys are ignored, and a repeated key
            // overwrites the earlier value.
            const std::pair<std::string_view, std::string BasicAliasQipu::*> texts[] = {
                {"WhitePlayer", &BasicAliasQipu::WPlayer},     {"BlackPlayer", &BasicAliasQipu::BPlayer},
                {"CopyRight", &BasicAliasQipu::CopyRight},     {"CommentBy", &BasicAliasQipu::CommentBy},
                {"MatchName", &BasicAliasQipu::MatchName},     {"MatchResult", &BasicAliasQipu::MatchResult},
                {"MatchLocation", &BasicAliasQipu::MatchLocation}, {"MatchTime", &BasicAliasQipu::MatchTime},
            };
            for (const auto& [key, value] : readAttributes(scanner.ReadUntilStr("/>"))) {
                for (const auto& [textName, field] : texts) {
                    if (key == textName)
                        this->*field = value;
                }
                // Unlike the line text, a version that is not a number lets ConversionError escape
                // the load.
                if (key == "MainVersion")
                    MainVersion = versionOf(parseDecimal(value));
                else if (key == "MinorVersion")
                    MinorVersion = versionOf(parseDecimal(value));
            }
        } else if (name == "Board") {
            for (const auto& [key, value] : readAttributes(scanner.ReadUntilStr("/>"))) {
                if (key == "size")
                    BoardSize = boardSizeOf(parseDecimal(value));
                else if (key == "type")
                    QipuType = typeOf(parseDecimal(value));
            }
        } else if (name == "RefDataURI") {
            // The side file is read only when loading from a file name, when no drawings came
            // embedded, and when the path is a regular file. The error_code overload makes a
            // missing or unreadable path yield false instead of throwing.
            for (const auto& [key, value] : readAttributes(scanner.ReadUntilStr("/>"))) {
                if (key != "link")
                    continue;
                RefDataURL = value;
                const std::string side = sideFileOf.empty() ? std::string() : sideFilePath(sideFileOf, value);
                std::error_code error;
                if (!side.empty() && DrawingDataStream.empty() && std::filesystem::is_regular_file(side, error))
                    DrawingDataStream = readSideFile(platform::readWholeFile(side).span());
            }
        } else if (name == "Init") {
            // The setup is read only when the element holds a CDATA section. A malformed setup
            // stops the whole read, so the Steps element is never parsed.
            const std::string_view element = scanner.ReadUntilStr("/Init");
            if (element.find("<![") != std::string_view::npos && !readSetupText(cdataContent(element)))
                return;
        } else if (name == "Steps") {
            // Empty steps end the read. finishLoad still runs when parsing yields no node, so
            // every existing node is hooked before the read stops.
            const std::string_view content = cdataContent(scanner.ReadUntilStr("/Steps"));
            if (content.empty())
                return;
            Node* last = ParseContent(content);
            finishLoad(last);
            if (!last)
                return;
        }
    }
}

template <Variant V>
bool BasicAliasQipu<V>::readSetupText(std::string_view setup)
{
    // A setup that does not start with 'I' is ignored and counts as well formed.
    if (setup.empty() || setup[0] != 'I')
        return true;
    Node& init = *initStep_;
    // "I[00", the added stones, "]": the stones start at the fifth character.
    const std::size_t close = setup.find(']');
    if (close == std::string_view::npos)
        return true;
    // For example, "I[00ab]" has its bracket at index 6 and gives ShapeStr "ab". "I[00]" leaves
    // ShapeStr unchanged.
    if (close > 4)
        init.ShapeStr = std::string(setup.substr(4, close - 4));
    // What follows the bracket is a series of "<L value/L>" tags, each closed by its own letter.
    std::string_view rest = setup.substr(close + 1);
    for (;;) {
        const std::size_t open = rest.find('<');
        if (open == std::string_view::npos)
            return true;
        // A '<' at the very end has no tag letter, so the setup is malformed.
        if (open + 1 >= rest.size())
            return false;
        const char letter = rest[open + 1];
        const std::string closing = {'/', letter, '>'};
        const std::size_t end = rest.find(closing, open + 1);
        if (end == std::string_view::npos)
            return false;
        // The value runs from the tag letter up to the closing tag. After trimming, the letter is
        // dropped, so "<C hi/C>" gives " hi" and then "hi".
        std::string_view value = trimText(rest.substr(open + 1, end - open - 1));
        value.remove_prefix(1);
        if (letter == 'C') {
            // The writer puts one blank after the tag letter; it is not part of the comment.
            if (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            init.Comment = std::string(value);
        } else if (letter == 'T') {
            init.GraphStr = std::string(trimText(value));
        } else if (letter == 'D') {
            // A non-numeric offset throws ConversionError. An offset of 1 is never read as a
            // block, and DrawThingsURI is set only when the block was read.
            const auto offset = static_cast<std::uint32_t>(parseDecimal(trimText(value)));
            if (offset != 1 && readDrawingBlock(DrawingDataStream, offset, init.DrawingData))
                init.DrawThingsURI = offset;
        } else if (letter == 'G' && V == Variant::Problem) {
            init.chosenPointStr = std::string(trimText(value));
        }
        // Moves past the closing tag so the next search cannot find this tag again.
        rest.remove_prefix(end + closing.size());
    }
}

template <Variant V>
void BasicAliasQipu<V>::readLineText(std::string_view text)
{
    const std::vector<std::string_view> lines = platform::splitLines(text);
    std::size_t next = 0;
    // Each call takes the next line. A text shorter than the header block throws
    // std::out_of_range, and the headers already assigned stay set.
    const auto line = [&]() {
        if (next >= lines.size())
            throw std::out_of_range("List index out of bounds (" + std::to_string(next) + ")");
        return lines[next++];
    };
    BoardSize = boardSizeOf(decimalOr(line(), 19));
    MatchTime = line();
    WPlayer = line();
    BPlayer = line();
    CopyRight = line();
    CommentBy = line();
    MatchName = line();
    MatchResult = line();
    // Versions that are not numbers default to 1 and 0; numbers are clamped to one byte.
    MainVersion = versionOf(decimalOr(line(), 1));
    MinorVersion = versionOf(decimalOr(line(), 0));
    MatchLocation = line();

    std::string moves;
    // All lines after the headers are joined with no separator into one move text.
    for (std::size_t i = kLineTextHeaders; i < lines.size(); ++i)
        moves += lines[i];
    const ConvertedMoveText converted = ConvertOldVariations(trimText(moves), V);
    // The kind reported by the conversion picks the edit type: 2 gives teDingShi, 1 gives teSihuo,
    // anything else gives teNormal.
    QipuType = converted.kind == 2 ? TEditType::teDingShi : converted.kind == 1 ? TEditType::teSihuo : TEditType::teNormal;
    // With no moves left after conversion, the headers and edit type are kept and nothing is
    // parsed.
    if (converted.text.empty())
        return;
    finishLoad(ParseContent(converted.text));
}

template <Variant V>
void BasicAliasQipu<V>::finishLoad(Node* last)
{
    // CurrentStep is set even to null, so a failed parse leaves no current move.
    CurrentStep = last;
    // Moves of other root lines may carry drawings even when the main line read nothing.
    hookAll();
    // Only a parse that produced a node announces "0" through OnSendOut.
    if (last)
        sendOut(OnSendOut, "0");
}

template <Variant V>
void BasicAliasQipu<V>::hookAll()
{
    // Every node's selfType takes the numeric value of QipuType.
    const auto type = static_cast<TNodeType>(QipuType);
    // Walks every line from the leftmost one to the right, so nodes outside the main line are
    // hooked too.
    for (Line* line = content_->leftmost(); line; line = line->Right()) {
        forEachNode(*line, [&](Node& node) {
            hookNode(node);
            node.selfType = type;
        });
    }
}

template <Variant V>
void BasicAliasQipu<V>::LoadFromString(std::string_view inStr)
{
    // An empty string leaves the record as it was.
    if (inStr.empty())
        return;
    // The problem variant converts legacy variations and clears its content before parsing. The
    // play variant parses straight into its existing content without clearing it.
    if constexpr (V == Variant::Problem) {
        const ConvertedMoveText converted = ConvertOldVariations(inStr, V);
        if (converted.text.empty())
            return;
        ClearContent();
        finishLoad(ParseContent(converted.text));
    } else {
        finishLoad(ParseContent(inStr));
    }
}

template <Variant V>
void BasicAliasQipu<V>::LoadFromString_EX(std::string_view inStr)
    requires(V == Variant::Problem)
{
    if (inStr.empty())
        return;
    // Unlike LoadFromString, the text is parsed as it is, with no legacy conversion.
    ClearContent();
    finishLoad(ParseContent(inStr));
}

template <Variant V>
std::string BasicAliasQipu<V>::recordText()
{
    // Copies the header fields into the shape the record-text builder expects.
    RecordTextFields fields;
    fields.CopyRight = CopyRight;
    fields.CommentBy = CommentBy;
    fields.MainVersion = MainVersion;
    fields.MinorVersion = MinorVersion;
    fields.MatchName = MatchName;
    fields.MatchResult = MatchResult;
    fields.MatchLocation = MatchLocation;
    fields.WPlayer = WPlayer;
    fields.BPlayer = BPlayer;
    fields.MatchTime = MatchTime;
    fields.BoardSize = BoardSize;
    fields.QipuType = static_cast<int>(QipuType);
    fields.RefDataURL = RefDataURL;
    // Writing these texts fills DrawingDataStream through the drawing-offset handler, which is why
    // the savers clear the stream before this call and collect it afterwards.
    fields.init = initStep_->SGFStr();
    fields.steps = content_->SGFStr();
    return buildRecordText(fields);
}

template <Variant V>
void BasicAliasQipu<V>::SaveToFile(const std::string& FileName, bool)
{
    // Cleared so the stream holds only the blocks written by this save. The unnamed flag is not
    // used.
    DrawingDataStream.clear();
    // An empty link is stored as "#" and stays in the record after the save.
    if (RefDataURL.empty())
        RefDataURL = "#";
    const std::string text = recordText();
    std::vector<std::uint8_t> drawings = std::move(DrawingDataStream);
    // A moved-from vector is only valid, not guaranteed empty, so it is cleared explicitly.
    DrawingDataStream.clear();
    // A link from a loaded file may name any path: only a plain name next to the record is written.
    const std::string side = sideFilePath(FileName, RefDataURL);
    // Without a usable side path, the drawings are embedded in the record file.
    if (side.empty()) {
        platform::writeWholeFile(FileName, writeRecordFile(kRecordFileBase64, drawings, text));
        return;
    }
    // A side file is written only when there are drawings; the record file itself then carries
    // none.
    if (!drawings.empty())
        platform::writeWholeFile(side, writeSideFile(drawings));
    platform::writeWholeFile(FileName, writeRecordFile(kRecordFileBase64, {}, text));
}

template <Variant V>
void BasicAliasQipu<V>::SaveToStream(platform::Stream& OutStream)
{
    DrawingDataStream.clear();
    if (RefDataURL.empty())
        RefDataURL = "#";
    const std::string text = recordText();
    std::vector<std::uint8_t> drawings = std::move(DrawingDataStream);
    DrawingDataStream.clear();
    // The drawings stay in the stream whatever the link says: a stream has no folder for a side file.
    OutStream.writeExact(writeRecordFile(kRecordFileAnsi, drawings, text));
}

template <Variant V>
const typename BasicAliasQipu<V>::Line* BasicAliasQipu<V>::savedMainLine() const
{
    // Searches from the current line leftward for the first line typed as the main line; the
    // result is null when there is none.
    for (const Line* line = content_->CurrentSub(); line; line = line->Left()) {
        if (line->selfType == TListType::tlMain)
            return line;
    }
    return nullptr;
}

template <Variant V>
std::string BasicAliasQipu<V>::mainLineText()
{
    const Line* line = savedMainLine();
    // Without a main line there is no text, and the drawing stream is left untouched.
    if (!line)
        return {};
    // Writing the text raises the drawing-offset handler; this is no save, so its blocks are dropped.
    const std::size_t drawingBytes = DrawingDataStream.size();
    std::string text = line->SGFStr();
    DrawingDataStream.resize(drawingBytes);
    return text;
}

template <Variant V>
std::string BasicAliasQipu<V>::SaveToString_EX()
{
    // Yields an empty string when there is no main line.
    return RemoveAllTags(mainLineText());
}

template <Variant V>
std::string BasicAliasQipu<V>::SaveToString()
{
    const std::string moves = SaveToString_EX();
    // With no moves, no headers are written either and the result is empty.
    if (moves.empty())
        return {};
    const std::array<std::string, kLineTextHeaders> headers = {
        std::to_string(BoardSize), MatchTime, WPlayer, BPlayer, MatchLocation, MatchName,
        CommentBy, MatchResult, std::to_string(MainVersion), std::to_string(MinorVersion), CopyRight,
    };
    std::string out;
    // Every header ends with CRLF; the moves follow with no line ending.
    for (const std::string& header : headers) {
        out += header;
        out += "\r\n";
    }
    out += moves;
    return out;
}

template <Variant V>
std::string BasicAliasQipu<V>::SaveToSgfText()
{
    // Unlike SaveToString_EX, the main line keeps its tags here.
    const std::string moves = mainLineText();
    if (moves.empty())
        return {};
    // A record without a size is a 19-line one; "SZ[0]" would be no board at all.
    const int size = BoardSize > 0 ? BoardSize : 19;
    const std::string sizeText = std::to_string(size);
    const std::array<std::string_view, 8> headers = {sizeText, MatchTime, WPlayer, BPlayer,
                                                     MatchLocation, MatchName, CommentBy, MatchResult};
    const Node& init = *initStep_;
    // Rebuilds the setup in the form readSetupText reads. For example, an empty shape with the
    // comment "hi" gives "I[00]<C hi/C>;".
    std::string setup = "I[00" + init.ShapeStr + "]";
    if (!init.Comment.empty())
        setup += "<C " + init.Comment + "/C>";
    if (!init.GraphStr.empty())
        setup += "<T " + init.GraphStr + "/T>";
    setup += ';';
    // The final flag is true only for teSihuo records.
    return writeSgf(headers, setup, moves, size, QipuType == TEditType::teSihuo);
}

template <Variant V>
void BasicAliasQipu<V>::SaveToSgfFile(const std::string& FileName)
{
    const std::string text = SaveToSgfText();
    // Nothing is written when there is no main line, so no existing file is replaced.
    if (text.empty())
        return;
    platform::writeWholeFile(FileName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Instantiates every loader and saver for one variant. LoadFromString_EX exists only for Problem
// because of its requires clause.
#define RECORD_FILE_MEMBERS(V)                                                                                  \
    template void BasicAliasQipu<V>::LoadFromFile(const std::string&);                                          \
    template void BasicAliasQipu<V>::LoadFromStream(platform::Stream&);                                         \
    template void BasicAliasQipu<V>::LoadFromString(std::string_view);                                          \
    template void BasicAliasQipu<V>::SaveToFile(const std::string&, bool);                                      \
    template void BasicAliasQipu<V>::SaveToStream(platform::Stream&);                                           \
    template std::string BasicAliasQipu<V>::SaveToString();                                                     \
    template std::string BasicAliasQipu<V>::SaveToString_EX();                                                  \
    template void BasicAliasQipu<V>::SaveToSgfFile(const std::string&);                                         \
    template std::string BasicAliasQipu<V>::SaveToSgfText();                                                    \
    template void BasicAliasQipu<V>::loadRecordBytes(std::span<const std::uint8_t>, bool, const std::string&);  \
    template void BasicAliasQipu<V>::readRecordText(std::string_view, const std::string&);                      \
    template bool BasicAliasQipu<V>::readSetupText(std::string_view);                                           \
    template void BasicAliasQipu<V>::readLineText(std::string_view);                                            \
    template void BasicAliasQipu<V>::finishLoad(BasicStepNode<V>*);                                                    \
    template void BasicAliasQipu<V>::hookAll();                                                                 \
    template std::string BasicAliasQipu<V>::recordText();                                                       \
    template const BasicSteps<V>* BasicAliasQipu<V>::savedMainLine() const;                                  \
    template std::string BasicAliasQipu<V>::mainLineText();

RECORD_FILE_MEMBERS(Variant::Problem)
RECORD_FILE_MEMBERS(Variant::Play)
template void BasicAliasQipu<Variant::Problem>::LoadFromString_EX(std::string_view);

#undef RECORD_FILE_MEMBERS

}  // namespace records
