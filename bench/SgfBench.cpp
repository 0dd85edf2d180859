// Importing 5 MB SGF files: problem-shaped (many variations and comments) in UTF-8 (CA[UTF-8]) and in
// code page 936, and game-shaped (every node in the root sequence, so every node is converted) in UTF-8
// and in the legacy charsets of Japanese, Korean and Chinese files. The figure that matters is MB/s of
// file read: at least 100 for every charset on game-shaped files, at least 500 for problem-shaped files in
// UTF-8 and in code page 936. Every node of a problem file is converted, its variations as much as its
// main line, so the problem-shaped figures measure conversion, not skipping. Large files in a code page
// are decoded on a second thread while they are read, so the rates are of the time that passes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "records/SgfImport.h"

namespace {

std::string point(unsigned n)
{
    return {static_cast<char>('a' + n % 19), static_cast<char>('a' + (n / 19) % 19)};
}

// A root with setup stones and a comment, a main sequence, then top-level variations of 30 moves each
// with comments, marks and nested variations, until the file holds at least targetBytes.
std::string problemFile(std::size_t targetBytes)
{
    std::string sgf = "(;GM[1]FF[4]CA[UTF-8]SZ[19]PB[黑方]PW[白方]C[黑先活。注意 (1) 的变化; \"提示\" 见下]";
    sgf += "AB";
    for (unsigned i = 0; i < 12; ++i)
        sgf += "[" + point(i * 7) + "]";
    sgf += "AW";
    for (unsigned i = 0; i < 12; ++i)
        sgf += "[" + point(i * 11 + 3) + "]";
    unsigned n = 0;
    for (int i = 0; i < 20; ++i, ++n)
        sgf += std::string(";") + (i % 2 ? "W" : "B") + "[" + point(n) + "]C[第" + std::to_string(i) + "手]";
    while (sgf.size() < targetBytes) {
        sgf += "\n(";
        for (int i = 0; i < 30; ++i, ++n) {
            sgf += std::string(";") + (i % 2 ? "W" : "B") + "[" + point(n) + "]";
            if (i % 3 == 0)
                sgf += "C[这是第" + std::to_string(i) + "手的解说：好棋！Black threatens the corner \\] here; "
                       "白棋 (必须) 应对 <否则> 被吃]";
            if (i % 5 == 0)
                sgf += "TR[" + point(n + 1) + "]MA[" + point(n + 2) + "]LB[" + point(n + 3) + ":A]";
            if (i == 10)
                sgf += "(;W[" + point(n + 4) + "]C[变化一];B[" + point(n + 5) + "])(;W[" + point(n + 6) + "]C[变化二])";
        }
        sgf += ")";
    }
    sgf += ")";
    return sgf;
}

void importFile(benchmark::State& state, const std::string& file)
{
    std::vector<std::string> headers;
    std::string result;
    for (auto _ : state) {
        records::ImportSgfBytes(file, headers, result);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * file.size()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_ImportSgfUtf8(benchmark::State& state)
{
    static const std::string file = problemFile(5'000'000);
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportSgfCodePage936(benchmark::State& state)
{
    static const std::string file = [] {
        std::string utf8 = problemFile(5'000'000);
        utf8.replace(utf8.find("CA[UTF-8]"), 9, "CA[GB2312]");
        return platform::utf8ToCp936(utf8);
    }();
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfCodePage936)->Unit(benchmark::kMillisecond)->UseRealTime();

// A commented game: players and event in the file's charset, then one long root sequence in which
// every second move carries a comment and a mark, until the file holds at least 5 MB. The texts are
// given as the bytes of that charset (from iconv), so no conversion runs while the file is made.
struct GameTexts {
    const char* charset;
    std::string black;
    std::string white;
    std::string comment;
};

std::string gameFile(const GameTexts& texts)
{
    std::string sgf = std::string("(;GM[1]FF[4]CA[") + texts.charset + "]SZ[19]KM[6.5]DT[2024-05-01]RE[B+R]PB[" +
                      texts.black + "]PW[" + texts.white + "]";
    for (unsigned n = 0; sgf.size() < 5'000'000; ++n) {
        sgf += std::string(";") + (n % 2 ? "W" : "B") + "[" + point(n) + "]";
        if (n % 2 == 0)
            sgf += "C[" + std::to_string(n + 1) + " " + texts.comment + " (a); b \\] c]TR[" + point(n + 1) + "]";
    }
    return sgf + ")";
}

// All of the file in the root sequence: every node is converted.
void BM_ImportSgfLongMainLine(benchmark::State& state)
{
    static const std::string file = [] {
        std::string sgf = "(;CA[UTF-8]SZ[19]AB[aa][bb]";
        for (unsigned n = 0; sgf.size() < 5'000'000; ++n) {
            sgf += std::string(";") + (n % 2 ? "W" : "B") + "[" + point(n) + "]";
            if (n % 2 == 0)
                sgf += "C[第" + std::to_string(n) + "手：好棋 (a); b \\] c]TR[" + point(n + 1) + "]";
        }
        return sgf + ")";
    }();
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfLongMainLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// 黒の好手です。白は右辺を守るべきでした（参考図）; 井山裕太; 張栩
const GameTexts kShiftJis = {
    "Shift_JIS", "\x88\xe4\x8e\x52\x97\x54\x91\xbe", "\x92\xa3\x9e\x7a",
    "\x8d\x95\x82\xcc\x8d\x44\x8e\xe8\x82\xc5\x82\xb7\x81\x42\x94\x92\x82\xcd\x89\x45\x95\xd3\x82\xf0\x8e\xe7"
    "\x82\xe9\x82\xd7\x82\xab\x82\xc5\x82\xb5\x82\xbd\x81\x69\x8e\x51\x8d\x6c\x90\x7d\x81\x6a",
};
// 흑의 좋은 수입니다. 백은 우변을 지켜야 했습니다; 이세돌; 박정환
const GameTexts kEucKr = {
    "EUC-KR", "\xc0\xcc\xbc\xbc\xb5\xb9", "\xb9\xda\xc1\xa4\xc8\xaf",
    "\xc8\xe6\xc0\xc7\x20\xc1\xc1\xc0\xba\x20\xbc\xf6\xc0\xd4\xb4\xcf\xb4\xd9\x2e\x20\xb9\xe9\xc0\xba\x20\xbf"
    "\xec\xba\xaf\xc0\xbb\x20\xc1\xf6\xc4\xd1\xbe\xdf\x20\xc7\xdf\xbd\xc0\xb4\xcf\xb4\xd9",
};
// 黑棋好手，白棋应该守住右边（参考图）; 柯洁; 古力
const GameTexts kGb2312 = {
    "GB2312", "\xbf\xc2\xbd\xe0", "\xb9\xc5\xc1\xa6",
    "\xba\xda\xc6\xe5\xba\xc3\xca\xd6\xa3\xac\xb0\xd7\xc6\xe5\xd3\xa6\xb8\xc3\xca\xd8\xd7\xa1\xd3\xd2\xb1\xdf"
    "\xa3\xa8\xb2\xce\xbf\xbc\xcd\xbc\xa3\xa9",
};

// A game-shaped file in a legacy charset, made once per charset.
void BM_ImportSgfGame(benchmark::State& state, const GameTexts* texts)
{
    static std::map<const GameTexts*, std::string> files;
    auto [file, added] = files.try_emplace(texts);
    if (added)
        file->second = gameFile(*texts);
    importFile(state, file->second);
}
BENCHMARK_CAPTURE(BM_ImportSgfGame, ShiftJis, &kShiftJis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportSgfGame, EucKr, &kEucKr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportSgfGame, Gb2312, &kGb2312)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding alone, a character at a time and 32 bytes at a time (where the processor can), on the
// problem file's text in three forms: simplified Chinese in code page 936; traditional Chinese in code
// page 936, a third of whose characters end in an ASCII byte (說 is D5 66); and half-width kana in code
// page 932, bytes that are characters alone. The wide reading should be no slower than the other on any.
struct CodePageText {
    const char* codePage;
    std::vector<std::pair<std::string, std::string>> replaced;  // UTF-8 text and what takes its place
};
const CodePageText kSimplified = {"CP936", {}};
const CodePageText kTraditional = {"CP936", {{"的解说：好棋！", "說話時間們個來"}, {"白棋", "對開"}, {"应对", "關點"}}};
const CodePageText kHalfWidthKana = {"CP932", {{"的解说：好棋！", "ｺﾚﾊﾃｽﾄﾃﾞｽｶﾞｲｲﾃﾞｽ"}, {"这是第", "ｺﾚﾊ"}}};

// UTF-8 text in the code page, through iconv; a character the code page lacks (the simplified ones
// of the problem file, in code page 932) becomes what iconv writes for it.
std::string fromUtf8(const std::string& utf8, const char* codePage)
{
    const iconv_t codec = iconv_open((std::string(codePage) + "//TRANSLIT").c_str(), "UTF-8");
    if (codec == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv does not know ") + codePage);
    // Each character takes at most as many bytes in these code pages as in UTF-8.
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(codec, &in, &inLeft, &to, &outLeft);
    iconv_close(codec);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv cannot write the text in ") + codePage);
    out.resize(out.size() - outLeft);
    return out;
}

void BM_DecodeCodePage(benchmark::State& state, const CodePageText* text, platform::TableReading reading)
{
    static std::map<const CodePageText*, std::string> files;
    auto [file, added] = files.try_emplace(text);
    if (added) {
        std::string utf8 = problemFile(5'000'000);
        for (const auto& [from, to] : text->replaced)
            for (std::size_t at = utf8.find(from); at != std::string::npos; at = utf8.find(from, at + to.size()))
                utf8.replace(at, from.size(), to);
        file->second = fromUtf8(utf8, text->codePage);
    }
    if (reading == platform::TableReading::Wide && platform::fastestTableReading() != reading) {
        state.SkipWithError("the processor cannot read 32 bytes at a time");
        return;
    }
    for (auto _ : state) {
        std::optional<std::string> decoded =
            platform::charsetToUtf8(file->second, text->codePage, platform::BadBytes::Replace, nullptr, reading);
        benchmark::DoNotOptimize(decoded->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->second.size()));
}
using platform::TableReading;
BENCHMARK_CAPTURE(BM_DecodeCodePage, Simplified936Characters, &kSimplified, TableReading::Characters);
BENCHMARK_CAPTURE(BM_DecodeCodePage, Simplified936Wide, &kSimplified, TableReading::Wide);
BENCHMARK_CAPTURE(BM_DecodeCodePage, Traditional936Characters, &kTraditional, TableReading::Characters);
BENCHMARK_CAPTURE(BM_DecodeCodePage, Traditional936Wide, &kTraditional, TableReading::Wide);
BENCHMARK_CAPTURE(BM_DecodeCodePage, HalfWidthKana932Characters, &kHalfWidthKana, TableReading::Characters);
BENCHMARK_CAPTURE(BM_DecodeCodePage, HalfWidthKana932Wide, &kHalfWidthKana, TableReading::Wide);

}  // namespace

BENCHMARK_MAIN();
