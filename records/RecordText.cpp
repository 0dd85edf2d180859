/*
 * Reads and writes the record file container: a little-endian first value, a drawing-data length
 * with its bytes, then the record text, either as code page 936 up to the end or as a byte count
 * followed by Base64. ByteReader checks every length before taking bytes and throws
 * platform::StreamError on a short read, so readRecordFile allocates only what the bytes hold.
 * Side files carry the same first value followed by raw drawing data, with no count.
 * buildRecordText writes the header fields and two CDATA sections, using quoted and guardedSection
 * so values cannot end an element early. The scanner, readAttributes and cdataContent read that
 * text back.
 */
#include "records/RecordText.h"

#include <filesystem>

#include "platform/core/Base64.h"
#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "records/MoveText.h"

namespace records {
namespace {

// Lowest byte first, as ByteReader::uint32 reads it back: 3000 (0x0BB8) becomes B8 0B 00 00.
void appendUint32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads little-endian 32-bit values and byte runs off the front of a byte span, checking each length
// against what is left.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Cannot underflow, because at_ only advances after need() has checked the length against what
    // is left.
    std::size_t remaining() const { return bytes_.size() - at_; }
    bool canRead(std::size_t n) const { return n <= remaining(); }
    std::uint32_t uint32()
    {
        need(4);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= std::uint32_t{bytes_[at_ + i]} << (8 * i);
        at_ += 4;
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        need(n);
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    // Takes exactly what is left, so it never throws; on an exhausted reader it gives an empty
    // span.
    std::span<const std::uint8_t> rest() { return take(remaining()); }

private:
    void need(std::size_t n) const
    {
        if (!canRead(n))
            throw platform::StreamError("Stream read error");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// A view over the caller's bytes with no copy; it is valid only while those bytes live.
std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Attribute values are written between double quotes: a quote inside would end the value early, and
// a ">" (in "/>") the element.
std::string quoted(std::string_view value)
{
    std::string out = "\"";
    for (char c : value) {
        // The replacements are full-width characters, several UTF-8 bytes each. Readers get the
        // full-width character back, not the original quote or ">".
        if (c == '"')
            out += "＂";
        else if (c == '>')
            out += "＞";
        else
            out += c;
    }
    out += '"';
    return out;
}

// A text going into a CDATA section with "/" + the element's name in it would end the element early on
// reading; the slash is written as "／" there.
std::string guardedSection(std::string_view text, std::string_view closing)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Moving from to at + 1 skips only the "/", so the rest of the name is copied by the next
    // append. Example: "a/Init" with "/Init" gives "a", then "／", then "Init".
    for (std::size_t at = text.find(closing); at != std::string_view::npos; at = text.find(closing, from)) {
        out.append(text.substr(from, at - from));
        out += "／";
        from = at + 1;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

RecordFileParts readRecordFile(std::span<const std::uint8_t> bytes)
{
    RecordFileParts parts;
    ByteReader reader(bytes);
    // With fewer than four bytes, the whole input is read as a line text and magic stays 0.
    if (!reader.canRead(4)) {
        parts.text = platform::decodeTextFile(asText(bytes));
        return parts;
    }
    parts.magic = reader.uint32();
    // For 4000 only the first value is set; the drawing data and the text stay empty.
    if (parts.magic == kRecordFileUnread)
        return parts;
    if (parts.magic != kRecordFileAnsi && parts.magic != kRecordFileBase64) {
        parts.text = platform::decodeTextFile(asText(bytes));
        return parts;
    }
    // A file holding only the first value gets length 0, so take(0) is empty. A length beyond the
    // remaining bytes throws in take() before assign allocates anything.
    const std::uint32_t drawingLength = reader.canRead(4) ? reader.uint32() : 0;
    const auto drawingData = reader.take(drawingLength);
    parts.drawingData.assign(drawingData.begin(), drawingData.end());
    // A 2000 file has no text count: everything after the drawing data is text.
    if (parts.magic == kRecordFileAnsi) {
        parts.text = platform::cp936ToUtf8(asText(reader.rest()));
        return parts;
    }
    // A 3000 file needs the count, so uint32() throws when it is missing. Bytes after textLength
    // are ignored.
    const std::uint32_t textLength = reader.uint32();
    parts.text = platform::sanitizeUtf8(platform::decodeBase64ToString(asText(reader.take(textLength))));
    return parts;
}

std::vector<std::uint8_t> writeRecordFile(std::uint32_t magic, std::span<const std::uint8_t> drawingData,
                                          std::string_view text)
{
    std::vector<std::uint8_t> out;
    // The body is built first so that its size is known for the count and the reserve; 12 covers
    // the three 4-byte values.
    const std::string body = magic == kRecordFileAnsi ? platform::utf8ToCp936(text) : platform::encodeBase64(text);
    out.reserve(12 + drawingData.size() + body.size());
    appendUint32(out, magic);
    appendUint32(out, static_cast<std::uint32_t>(drawingData.size()));
    out.insert(out.end(), drawingData.begin(), drawingData.end());
    // Only Base64 files carry the body's byte count, matching what readRecordFile expects.
    if (magic != kRecordFileAnsi)
        appendUint32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> writeSideFile(std::span<const std::uint8_t> drawingData)
{
    std::vector<std::uint8_t> out;
    out.reserve(4 + drawingData.size());
    // No drawing length is written, because readSideFile takes all the bytes after the first
    // value.
    appendUint32(out, kRecordFileBase64);
    out.insert(out.end(), drawingData.begin(), drawingData.end());
    return out;
}

std::vector<std::uint8_t> readSideFile(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // The || short-circuits, so uint32() runs only when four bytes are there and never throws
    // here.
    if (!reader.canRead(4) || reader.uint32() != kRecordFileBase64)
        return {};
    const auto rest = reader.rest();
    return {rest.begin(), rest.end()};
}

std::string sideFilePath(std::string_view recordPath, std::string_view link)
{
    // Any "/" or "\", colon or NUL byte makes the result empty, so the link is joined to the
    // record's folder only as a single name.
    if (link.empty() || link == "#" || link == "." || link == "..")
        return {};
    for (char c : link) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return {};
    }
    const std::filesystem::path folder = std::filesystem::path(recordPath).parent_path();
    return (folder / std::filesystem::path(link)).string();
}

std::string buildRecordText(const RecordTextFields& f)
{
    // end carries the separating blank and CR LF, or " />" to close the element.
    const auto attribute = [](std::string& out, std::string_view name, std::string_view value, std::string_view end) {
        out += name;
        out += '=';
        out += quoted(value);
        out += end;
    };
    std::string out;
    out.reserve(400 + f.init.size() + f.steps.size());
    out += "<Basic_info ";
    attribute(out, "CopyRight", f.CopyRight, " \r\n");
    attribute(out, "CommentBy", f.CommentBy, " \r\n");
    attribute(out, "MainVersion", std::to_string(f.MainVersion), " \r\n");
    attribute(out, "MinorVersion", std::to_string(f.MinorVersion), " \r\n");
    attribute(out, "MatchName", f.MatchName, " \r\n");
    attribute(out, "MatchResult", f.MatchResult, " \r\n");
    attribute(out, "MatchLocation", f.MatchLocation, " \r\n");
    // The players are written both or neither.
    if (!f.WPlayer.empty() || !f.BPlayer.empty()) {
        attribute(out, "WhitePlayer", f.WPlayer, " \r\n");
        attribute(out, "BlackPlayer", f.BPlayer, " \r\n");
    }
    attribute(out, "MatchTime", f.MatchTime, " />\r\n");
    out += "<Board ";
    attribute(out, "size", std::to_string(f.BoardSize), " \r\n");
    attribute(out, "type", std::to_string(f.QipuType), " />\r\n");
    out += "<RefDataURI ";
    attribute(out, "link", f.RefDataURL, " />\r\n");
    // The CDATA content sits between CR LF lines; cdataContent trims them off when reading.
    out += "<Init> <![CDATA[\r\n";
    out += guardedSection(f.init, "/Init");
    out += "\r\n]]>\r\n</Init>\r\n<Steps> <![CDATA[\r\n";
    out += guardedSection(f.steps, "/Steps");
    out += "\r\n]]>\r\n</Steps>\r\n";
    return out;
}

std::string_view RecordTextScanner::ReadXmlToken()
{
    // Single-character tokens split markup: "</Init>" reads as "<", "/", "Init", ">".
    while (cursor_ < text_.size() && isBlank(text_[cursor_]))
        ++cursor_;
    if (cursor_ >= text_.size())
        return {};
    const std::size_t start = cursor_;
    const char first = text_[cursor_];
    if (first == '!' || first == '/' || first == '<' || first == '>' || first == '[') {
        ++cursor_;
        return text_.substr(start, 1);
    }
    // "!" and "[" end no run; they are only tokens when they come first. "[CDATA[" reads as "["
    // and then "CDATA[".
    while (cursor_ < text_.size()) {
        const char c = text_[cursor_];
        if (isBlank(c) || c == '/' || c == '<' || c == '>')
            break;
        ++cursor_;
    }
    return text_.substr(start, cursor_ - start);
}

std::string_view RecordTextScanner::ReadUntilStr(std::string_view closing)
{
    // The last character before closing is dropped: "abc]]>" with "]]>" gives "ab". When closing
    // is right at the cursor, the result is empty but the cursor still moves past it.
    const std::size_t at = text_.find(closing, cursor_);
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = cursor_;
    cursor_ = at + closing.size();
    return at > start ? text_.substr(start, at - start - 1) : std::string_view();
}

std::vector<std::pair<std::string, std::string>> readAttributes(std::string_view elementText)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string_view rest = elementText;
    for (;;) {
        // A name is the trimmed text before "=" since the previous value. A value is the text
        // between the next two quotes, so it may hold "=" but no quote. Example: `a="1" b="x=y"`
        // gives ("a","1") and ("b","x=y").
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos)
            break;
        const std::size_t open = rest.find('"', equals + 1);
        const std::size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
        // An "=" without a following pair of quotes ends the scan; the attributes found so far are
        // kept.
        if (close == std::string_view::npos)
            break;
        attributes.emplace_back(std::string(trimText(rest.substr(0, equals))),
                                std::string(trimText(rest.substr(open + 1, close - open - 1))));
        rest.remove_prefix(close + 1);
    }
    return attributes;
}

std::string_view cdataContent(std::string_view elementText)
{
    constexpr std::string_view kOpen = "[CDATA[";
    // Example: "<![CDATA[\r\nab\r\n]]>" gives "ab".
    const std::size_t open = elementText.find(kOpen);
    if (open == std::string_view::npos)
        return {};
    const std::size_t begin = open + kOpen.size();
    // The last "]]>": a value inside the section may hold one of its own.
    const std::size_t close = elementText.rfind("]]>");
    // close < begin when the only "]]>" comes before the opening "[CDATA[".
    if (close == std::string_view::npos || close < begin)
        return {};
    return trimText(elementText.substr(begin, close - begin));
}

}  // namespace records
