#include "records/SgfCharset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/core/WideVectors.h"
#include "records/SgfText.h"

namespace records {

using namespace sgftext;

std::string SgfCharsetLabel(std::string_view bytes)
{
    for (std::size_t at = bytes.find("CA"); at != std::string_view::npos; at = bytes.find("CA", at + 2)) {
        // A property name starts after a non-letter ASCII byte (a byte of a double-byte character is not).
        if (at > 0) {
            const auto before = static_cast<unsigned char>(bytes[at - 1]);
            if (before >= 0x80 || (upper(static_cast<char>(before)) >= 'A' && upper(static_cast<char>(before)) <= 'Z'))
                continue;
        }
        std::size_t open = at + 2;
        while (open < bytes.size() && isBlank(bytes[open]))
            ++open;
        if (open >= bytes.size() || bytes[open] != '[')
            continue;
        const std::size_t close = bytes.find(']', open);
        if (close == std::string_view::npos || close - open > 32)
            continue;
        return withoutBlanks(bytes.substr(open + 1, close - open - 1));
    }
    return {};
}

namespace {

bool named(std::string_view charset, std::span<const std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return equalsIgnoringCase(charset, name); });
}

// How the bytes of a file are read, by the charset its CA names.
struct DeclaredCharset {
    enum class Kind {
        Unknown,  // none, or one whose bytes are only read when they are not UTF-8
        Utf8,
        Ascii,
        // A double-byte charset of Chinese, Japanese or Korean files, whose pairs may also be UTF-8.
        Legacy,
    } kind = Kind::Unknown;
    // For Legacy: the charset the bytes are decoded with ("CP950" for Big5: see decodeLegacy).
    std::string codec;
};

DeclaredCharset classify(const std::string& charset)
{
    using Kind = DeclaredCharset::Kind;
    static constexpr std::array<std::string_view, 2> kUtf8 = {"UTF-8", "UTF8"};
    static constexpr std::array<std::string_view, 3> kAscii = {"US-ASCII", "ASCII", "ANSI_X3.4-1968"};
    // Files that say GB2312 often hold GBK characters, and HZ files' player names are decoded on their own.
    static constexpr std::array<std::string_view, 12> kCodePage936 = {
        "GB2312", "GB_2312-80", "GBK", "CP936", "MS936", "WINDOWS-936", "X-GBK", "EUC-CN", "EUCCN", "CSGB2312",
        "HZ-GB-2312", "HZ"};
    // The Windows code pages the Japanese, Korean and Big5 names stand for in files: supersets that read
    // "\" as itself (iconv's Shift_JIS reads the byte as a yen sign, which would undo SGF's escapes).
    static constexpr std::array<std::string_view, 10> kJapanese = {
        "SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS", "MS_KANJI", "CSSHIFTJIS", "CP932", "MS932", "WINDOWS-31J", "WINDOWS-932"};
    static constexpr std::array<std::string_view, 9> kKorean = {"EUC-KR", "EUCKR", "KS_C_5601-1987", "KS_C_5601", "CSEUCKR",
                                                                "CP949", "UHC", "MS949", "WINDOWS-949"};
    static constexpr std::array<std::string_view, 9> kBig5 = {"BIG5", "BIG-5", "BIG-FIVE", "BIGFIVE", "CN-BIG5", "CSBIG5",
                                                              "CP950", "MS950", "WINDOWS-950"};
    static constexpr std::array<std::string_view, 11> kOtherLegacy = {
        "GB18030", "EUC-JP", "EUCJP", "BIG5-HKSCS", "BIG5HKSCS", "ISO-2022-JP", "ISO-2022-JP-2", "CSISO2022JP",
        "ISO-2022-KR", "CSISO2022KR", "ISO-2022-CN"};
    if (named(charset, kUtf8))
        return {Kind::Utf8, {}};
    if (named(charset, kAscii))
        return {Kind::Ascii, {}};
    if (named(charset, kCodePage936))
        return {Kind::Legacy, "CP936"};
    if (named(charset, kJapanese))
        return {Kind::Legacy, "CP932"};
    if (named(charset, kKorean))
        return {Kind::Legacy, "CP949"};
    if (named(charset, kBig5))
        return {Kind::Legacy, "CP950"};
    if (named(charset, kOtherLegacy))
        return {Kind::Legacy, charset};
    return {Kind::Unknown, {}};
}

std::optional<std::string> decodeLegacy(std::string_view bytes, const std::string& codec, platform::BadBytes bad,
                                        bool* asciiKept)
{
    if (codec == "CP950")
        return platform::big5ToUtf8(bytes, bad, asciiKept);
    return platform::charsetToUtf8(bytes, codec, bad, asciiKept);
}

// The same appended to text: the code pages read from tables are decoded straight into its room, and
// tell progress how much of it is decoded (see charsetToUtf8).
bool decodeLegacy(std::string_view bytes, const std::string& codec, platform::BadBytes bad, platform::TextBuffer& text,
                  bool* asciiKept, platform::DecodeProgress* progress = nullptr)
{
    if (codec == "CP950") {
        const std::optional<std::string> decoded = platform::big5ToUtf8(bytes, bad, asciiKept);
        if (decoded)
            text.append(*decoded);
        return decoded.has_value();
    }
    return platform::charsetToUtf8(bytes, codec, bad, text, asciiKept, progress);
}

// The bytes decoded with the charset CA names, when iconv knows it and it reads SGF's own ASCII
// characters as themselves (so "[", "]", "\" and ";" are still where the file has them).
std::optional<std::string> decodeDeclared(std::string_view bytes, const std::string& charset)
{
    const bool plainName = !charset.empty() && charset.size() <= 40 && std::all_of(charset.begin(), charset.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '+';
    });
    if (!plainName)
        return std::nullopt;
    static constexpr std::string_view kProbe = "(;GM[1]C[a\\]b]AB[cd])";
    const std::optional<std::string> probe = platform::charsetToUtf8(kProbe, charset);
    if (!probe || *probe != kProbe)
        return std::nullopt;
    return platform::charsetToUtf8(bytes, charset);
}

// Calls visit for each code point of well-formed UTF-8 text outside ASCII.
template <typename Visit>
void forEachNonAscii(std::string_view text, Visit&& visit)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t code = lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        visit(code);
        i += length;
    }
}

// Japanese text as code page 932 gives it: no half-width katakana and no private-use characters, which
// is what Chinese and Korean bytes read as code page 932 are full of.
bool readsAsJapanese(std::string_view text)
{
    bool plausible = true;
    forEachNonAscii(text, [&](char32_t code) {
        if ((code >= 0xFF61 && code <= 0xFF9F) || (code >= 0xE000 && code <= 0xF8FF))
            plausible = false;
    });
    return plausible;
}

// Characters that Chinese and Korean files use most: frequent characters of their text, surnames and
// given names of players, and the words of Go problems. Text read in the other code page holds
// mostly others.
constexpr std::string_view kChineseCharacters =
    "一丁七万三上下不与专且世业东两严个中为主丽么义之乐九也书了争事二于五些交产京亲人什今从他付"
    "代令以们件任众会伟传似但位住体何余作你佳使侯便保俞信倒候做像儿元先光克党入全八公六兰共关兵"
    "其内再写军冯冲决冷净准几凤出分切刘则刚利别到制刺前剑力办功加务动劫勇包化北区十千半华单南博"
    "卢卫即却历压厚原去参又及友双反发取受变口古只叫可台史叶司吃各合同名后向吕听吴告员呢周味命和"
    "品哪唐商喜四回因团围国图在地场坏坐城域基士声处夏外多大天太夫央失头夹女她好如妙始委姚姜娟婕"
    "婷子孔字孙孟学孩宁它宇守安宋完宏官定宝实家容对导将小少尖就尹尽局展山峰崔工己已市布师带常干"
    "平年并广序应府庞度廖廷建开式弟张弱强归当形彭影往征很徐得微德心必志快怎怕思急性总息恶情想意"
    "感慧成我或战戴房所手才扑打托扳找技把报拆拉拐招拿持挂指挖挡据接提收改攻放政敏教数文斌断斯新"
    "方无日早时昊明春是昱晓晶更曹曾最月有服望期未本术朱机杀权李材杜条来杨杰松极林果枷柯校样根格"
    "案梁梅棋檀次正此步武死段母每比毛民气水求江汤汪沈没治法波注洁活派流济浩海涛深清渡满潘火点烨"
    "然熊燕爬爱父片版物特玉王现理琳甚生用田由电界留白百的盘目直相看真眼着睿知石研破碰磊示社神离"
    "秀种科秦程究空立站笑第等筋答算管粘精系紧红级组终经结给统编网罗美耀老考者而聂联肖胜胡能脸腹"
    "自至色芈花芳苏若英范莫落董蒋蔡薄薛虎虽行表袁被西要覃见观视觉角解言计认让议记讲许论设识话该"
    "语误说请读谁调谈谢谭象负败贺贾资走赵起越跟跨路跳身车轩转轻辉辜边达过运近还这进远连退通造道"
    "邓那邱邵邹郑郝部郭都里重量金鑫钟钰钱错长门闫问间队际陆陈院陶随难集雪雷霞青静非靠面革韦韩音"
    "顶顾领颖题风飞首香马高魏鹏黄黎黑龙龚";
constexpr std::string_view kKoreanCharacters =
    "가각간강같개거걸것게겠격결경계고곤곳공과곽관교구국권규그금급기길김까꼬끊나날남내너네년노는"
    "니님다단답당대더데도돌동되된될두둑들때떻또라람러력로류르를리마막만많말맹면명모목못무문물미"
    "및바박반발방배백범법변보복봉봐부분불붙비빈뻗사삶상생서석선설섭성세소속손송수스승시식신실심"
    "씨아안않알았야양어엄없었에여연열염영예오옥온와왕왜요용우욱웅원위유육윤은을음의이인일임있자"
    "잘잡장재저적전점정젖제조좀좋죠주죽준중증지직진집찌차참창채천철체초최추축치타탁태택토통투특"
    "파판패편평포표품프피필하학한할함해했행허헌혁현형호홍화환활황회효후훈흑흥희";

// The characters of a UTF-8 text, sorted.
std::vector<char32_t> sortedCharacters(std::string_view text)
{
    std::vector<char32_t> out;
    forEachNonAscii(text, [&](char32_t code) { out.push_back(code); });
    std::sort(out.begin(), out.end());
    return out;
}

// The common characters of Chinese and of Korean files, sorted once.
const std::vector<char32_t>& commonChinese()
{
    static const std::vector<char32_t> characters = sortedCharacters(kChineseCharacters);
    return characters;
}

const std::vector<char32_t>& commonKorean()
{
    static const std::vector<char32_t> characters = sortedCharacters(kKoreanCharacters);
    return characters;
}

// The share of the characters outside ASCII in a text that are among common (sorted).
double commonShare(std::string_view text, const std::vector<char32_t>& common)
{
    std::size_t all = 0;
    std::size_t found = 0;
    forEachNonAscii(text, [&](char32_t code) {
        ++all;
        found += std::binary_search(common.begin(), common.end(), code);
    });
    return all == 0 ? 0.0 : static_cast<double>(found) / static_cast<double>(all);
}

// Whether the "]" at at closes a value: the text after it goes on with another value, a property, a
// node, a tree's end or the file's end.
bool closesValue(std::string_view bytes, std::size_t at)
{
    std::size_t next = at + 1;
    while (next < bytes.size() && isBlank(bytes[next]))
        ++next;
    if (next == bytes.size())
        return true;
    const char c = bytes[next];
    if (c == '[' || c == ';' || c == '(' || c == ')')
        return true;
    if (upper(c) < 'A' || upper(c) > 'Z')
        return false;
    while (next < bytes.size() && upper(bytes[next]) >= 'A' && upper(bytes[next]) <= 'Z')
        ++next;
    while (next < bytes.size() && isBlank(bytes[next]))
        ++next;
    return next < bytes.size() && bytes[next] == '[';
}

// How many "]" the text holds. The texts are whole files: they are counted in lanes of a byte each,
// added up before any can overflow, so that the compiler checks many bytes at once.
PLATFORM_WIDE_VECTORS std::size_t bracketCount(std::string_view text)
{
    constexpr std::size_t kLanes = 64;
    constexpr std::size_t kRun = kLanes * 255;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t count = 0;
    std::size_t at = 0;
    while (text.size() - at >= kLanes) {
        const std::size_t run = std::min(kRun, (text.size() - at) / kLanes * kLanes);
        std::array<unsigned char, kLanes> lanes{};
        for (std::size_t k = 0; k < run; k += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                lanes[lane] += bytes[at + k + lane] == ']';
        }
        for (unsigned char lane : lanes)
            count += lane;
        at += run;
    }
    for (; at < text.size(); ++at)
        count += bytes[at] == ']';
    return count;
}

// Whether the whole bytes decoded as text took no "]" (asciiKept: the decoder says that no pair took an
// ASCII byte): each "]" of the text comes from a "]" byte the decoding did not take.
bool keepsBrackets(std::string_view bytes, std::string_view text, bool asciiKept)
{
    return asciiKept || bracketCount(text) == bracketCount(bytes);
}

// The bytes decoded in a code page of characters of up to two bytes, where the second byte may be
// "]": a character never takes a "]" that closes a value, so a damaged character cannot swallow the
// end of its value and the properties after it. Where decoding the whole would take one, the bytes
// before it are decoded on their own (a lead byte left alone becoming U+FFFD, or refused). decode
// takes the bytes and where to say whether the text's ASCII is the bytes' ASCII.
template <typename Decode>
std::optional<std::string> keepingBrackets(std::string_view bytes, Decode&& decode)
{
    bool asciiKept = false;
    std::optional<std::string> whole = decode(bytes, &asciiKept);
    if (!whole || keepsBrackets(bytes, *whole, asciiKept))
        return whole;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = bytes.find(']'); at != std::string_view::npos; at = bytes.find(']', at + 1)) {
        if (at == 0 || static_cast<unsigned char>(bytes[at - 1]) < 0x80 || !closesValue(bytes, at))
            continue;
        std::optional<std::string> part = decode(bytes.substr(from, at - from), nullptr);
        if (!part)
            return std::nullopt;
        out += *part;
        out += ']';
        from = at + 1;
    }
    std::optional<std::string> rest = decode(bytes.substr(from), nullptr);
    if (!rest)
        return std::nullopt;
    out += *rest;
    return out;
}

std::string cp936KeepingBrackets(std::string_view bytes)
{
    // Code page 936 reads every byte, a bad one as U+FFFD; only a system without it gives nothing, and
    // cp936ToUtf8 then throws.
    return *keepingBrackets(bytes, [](std::string_view part, bool* asciiKept) {
        if (std::optional<std::string> text = platform::charsetToUtf8(part, "CP936", platform::BadBytes::Replace, asciiKept))
            return text;
        return std::optional(platform::cp936ToUtf8(part));
    });
}

// How well a text reads as the text of Go files: the share of its characters outside ASCII that are
// common characters of Chinese or Korean files, kana, or letters of European names.
double readsAsText(std::string_view text)
{
    const std::vector<char32_t>& chinese = commonChinese();
    const std::vector<char32_t>& korean = commonKorean();
    std::size_t all = 0;
    std::size_t found = 0;
    forEachNonAscii(text, [&](char32_t code) {
        ++all;
        found += std::binary_search(chinese.begin(), chinese.end(), code) ||
                 std::binary_search(korean.begin(), korean.end(), code) || (code >= 0x3041 && code <= 0x30FF) ||
                 (code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7) || (code >= 0x370 && code <= 0x4FF);
    });
    return all == 0 ? 1.0 : static_cast<double>(found) / static_cast<double>(all);
}

struct Reading {
    std::string text;
    double score = 0;  // how well it reads (readsAsText); 1 for Japanese that reads whole
};

// The bytes as a Chinese, Japanese or Korean system wrote them: code page 932 when it reads the bytes
// whole as Japanese text, else code page 949 when that reads them whole and as the text of Korean files
// more than code page 936 reads them as the text of Chinese files, else code page 936.
Reading codePageReading(std::string_view bytes)
{
    using platform::BadBytes;
    const auto refusing = [](const char* codePage) {
        return [codePage](std::string_view part, bool* asciiKept) {
            return platform::charsetToUtf8(part, codePage, BadBytes::Refuse, asciiKept);
        };
    };
    if (std::optional<std::string> japanese = keepingBrackets(bytes, refusing("CP932"));
        japanese && readsAsJapanese(*japanese))
        return {std::move(*japanese), 1.0};
    Reading chinese{cp936KeepingBrackets(bytes)};
    if (std::optional<std::string> korean = keepingBrackets(bytes, refusing("CP949"))) {
        if (commonShare(*korean, commonKorean()) > commonShare(chinese.text, commonChinese())) {
            Reading out{std::move(*korean)};
            out.score = readsAsText(out.text);
            return out;
        }
    }
    chinese.score = readsAsText(chinese.text);
    return chinese;
}

// Whether the characters of two-byte UTF-8 sequences that stand side by side come from blocks of 64
// (their first bytes) that differ, at least once and for at least half of such neighbours: the pairs of
// code page bytes that happen to be UTF-8 each fall anywhere, while a word of one script (Hebrew,
// Arabic) keeps its block from letter to letter, and a lone sign ("÷", "°") has no neighbour.
bool scatteredPairs(std::string_view utf8)
{
    std::size_t neighbours = 0;
    std::size_t scattered = 0;
    for (std::size_t i = 0; i + 3 < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0xC0 || lead >= 0xE0)
            continue;
        const auto next = static_cast<unsigned char>(utf8[i + 2]);
        if (next >= 0xC0 && next < 0xE0) {
            ++neighbours;
            scattered += next != lead;
        }
        ++i;
    }
    return scattered > 0 && 2 * scattered >= neighbours;
}

// UTF-8 of two-byte sequences only, from bytes of a code page of Chinese, Japanese or Korean files
// whose pairs happen to be such sequences ("时越" in code page 936 is "ʱԽ"): true when the bytes read as
// text in a code page and not as UTF-8, their characters scattered as such pairs are, and then decoded
// holds that text.
bool strayLetters(std::string_view bytes, std::string& decoded)
{
    if (readsAsText(bytes) >= 0.5 || !scatteredPairs(bytes))
        return false;
    Reading reading = codePageReading(bytes);
    if (reading.score < 0.5)
        return false;
    decoded = std::move(reading.text);
    return true;
}

// Bytes of a file that says UTF-8 and is not well-formed UTF-8. UTF-8 with a few damaged characters
// (no more damaged bytes than whole characters of two bytes or more) that reads as text at least as
// well as a code page reads it stays UTF-8, the damage becoming U+FFFD; otherwise the file was written
// in the code page of a Chinese, Japanese or Korean system (codePageReading).
std::string decodeMislabelledUtf8(std::string_view bytes)
{
    const platform::Utf8Census census = platform::utf8Census(bytes);
    Reading reading = codePageReading(bytes);
    if (census.illFormed <= census.multiByte) {
        std::string utf8 = platform::sanitizeUtf8(bytes);
        if (readsAsText(utf8) >= reading.score)
            return utf8;
    }
    return std::move(reading.text);
}

// What is known of bytes before they are read: their byte-order mark, how they read as UTF-8, and the
// charset they name.
struct FirstLook {
    bool byteOrderMark = false;
    std::optional<std::size_t> longest;  // longestUtf8Sequence
    DeclaredCharset charset;

    explicit FirstLook(std::string_view bytes, const std::string& name)
        : byteOrderMark(platform::detectByteOrderMark(bytes).mark != platform::ByteOrderMark::None)
    {
        if (byteOrderMark)
            return;
        longest = platform::longestUtf8Sequence(bytes);
        charset = classify(name);
    }

    // Whether the bytes name a double-byte charset and are read in it, decoded whole first. Its pairs can
    // also be 2-byte UTF-8 sequences; 3- and 4-byte ones are real UTF-8 in a file that names its charset
    // wrongly. ASCII without escape sequences reads the same either way.
    bool decodedWhole(std::string_view bytes) const
    {
        return !byteOrderMark && charset.kind == DeclaredCharset::Kind::Legacy &&
               !(longest && (*longest >= 3 || (*longest <= 1 && bytes.find('\x1B') == std::string_view::npos)));
    }
};

// The bytes decoded whole in a double-byte charset, bad bytes refused, appended to text (progress as
// decodeLegacy takes it). They stand as the file's text unless a byte does not decode or a pair took a "]"
// (keepingBrackets then reads them).
enum class WholeReading { Stands, Refused, TakesBracket };
WholeReading decodeWhole(std::string_view bytes, const std::string& codec, platform::TextBuffer& text,
                         platform::DecodeProgress* progress = nullptr)
{
    bool asciiKept = false;
    if (!decodeLegacy(bytes, codec, platform::BadBytes::Refuse, text, &asciiKept, progress))
        return WholeReading::Refused;
    return keepsBrackets(bytes, text.view(), asciiKept) ? WholeReading::Stands : WholeReading::TakesBracket;
}

}  // namespace

bool DecodeSgfText(std::string_view bytes, const std::string& name, SgfDecodedText& decoded)
{
    const FirstLook look(bytes, name);
    if (look.byteOrderMark) {
        decoded.string = platform::decodeTextFile(bytes);
        return false;
    }
    const std::optional<std::size_t>& longest = look.longest;
    const DeclaredCharset& charset = look.charset;
    switch (charset.kind) {
    case DeclaredCharset::Kind::Utf8:
        if (longest)
            return *longest != 2 || !strayLetters(bytes, decoded.string);
        decoded.string = decodeMislabelledUtf8(bytes);
        return false;
    case DeclaredCharset::Kind::Legacy: {
        if (!look.decodedWhole(bytes))
            return true;
        const auto decodeRefusing = [&](std::string_view part, bool* asciiKept) {
            return decodeLegacy(part, charset.codec, platform::BadBytes::Refuse, asciiKept);
        };
        // Read as keepingBrackets reads them: whole, unless a pair took a "]".
        const WholeReading whole = decodeWhole(bytes, charset.codec, decoded.buffer);
        if (whole == WholeReading::Stands) {
            decoded.buffered = true;
            return false;
        }
        const bool refused = whole == WholeReading::Refused;
        decoded.buffer.resize(0);
        if (!refused) {
            if (std::optional<std::string> text = keepingBrackets(bytes, decodeRefusing)) {
                decoded.string = std::move(*text);
                return false;
            }
        }
        if (longest)
            return true;
        if (std::optional<std::string> text = keepingBrackets(bytes, [&](std::string_view part, bool* asciiKept) {
                return decodeLegacy(part, charset.codec, platform::BadBytes::Replace, asciiKept);
            })) {
            decoded.string = std::move(*text);
            return false;
        }
        break;
    }
    case DeclaredCharset::Kind::Ascii:
    case DeclaredCharset::Kind::Unknown:
        if (longest)
            return *longest != 2 || !strayLetters(bytes, decoded.string);
        // Bytes that are not ASCII prove an ASCII label wrong.
        if (charset.kind == DeclaredCharset::Kind::Unknown) {
            if (std::optional<std::string> text = decodeDeclared(bytes, name)) {
                decoded.string = std::move(*text);
                return false;
            }
        }
        break;
    }
    decoded.string = cp936KeepingBrackets(bytes);
    return false;
}

std::unique_ptr<SgfTextDecoding> SgfTextDecoding::start(std::string_view bytes, const std::string& label)
{
    // Bytes of other charsets are not decoded whole first: the look at them is left to DecodeSgfText.
    if (bytes.size() < kFewestBytes || classify(label).kind != DeclaredCharset::Kind::Legacy)
        return nullptr;
    const FirstLook look(bytes, label);
    if (!look.decodedWhole(bytes))
        return nullptr;
    std::unique_ptr<SgfTextDecoding> decoding(new SgfTextDecoding);
    SgfTextDecoding* const self = decoding.get();
    try {
        decoding->thread_ = std::thread([self, bytes, codec = look.charset.codec] {
            WholeReading whole = WholeReading::Refused;
            try {
                whole = decodeWhole(bytes, codec, self->text_, self);
            } catch (const std::exception&) {
                // Out of memory: the text does not stand, and is read again the usual way.
            }
            self->stands_ = whole == WholeReading::Stands;
            self->tell(self->text_.size() | kEnded);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return decoding;
}

SgfTextDecoding::~SgfTextDecoding()
{
    if (thread_.joinable())
        thread_.join();
}

void SgfTextDecoding::decoded(std::size_t size)
{
    tell(size);
}

void SgfTextDecoding::tell(std::size_t written)
{
    // Either the reader sees what is written before it waits, or this sees what it waits for.
    written_.store(written);
    const std::size_t waitingFor = waitingFor_.load();
    if (waitingFor != 0 && ((written & kEnded) != 0 || written >= waitingFor)) {
        const std::lock_guard lock(mutex_);
        wake_.notify_one();
    }
}

std::string_view SgfTextDecoding::upTo(std::size_t need)
{
    need = std::max<std::size_t>(need, 1);
    const auto enough = [need](std::size_t written) { return (written & kEnded) != 0 || written >= need; };
    std::size_t now = written_.load(std::memory_order_acquire);
    if (!enough(now)) {
        std::unique_lock lock(mutex_);
        waitingFor_.store(need);
        wake_.wait(lock, [&] { return enough(now = written_.load()); });
        waitingFor_.store(0);
    }
    // The text's place is known once something is written: its room was made before.
    const std::size_t size = now & ~kEnded;
    return size == 0 ? std::string_view() : std::string_view(text_.data(), size);
}

bool SgfTextDecoding::stands()
{
    upTo(~kEnded);
    return stands_;
}

std::string DecodeSgfBytes(std::string_view bytes)
{
    SgfDecodedText decoded;
    if (DecodeSgfText(bytes, SgfCharsetLabel(bytes), decoded))
        return std::string(bytes);
    return std::string(decoded.view());
}

}  // namespace records
