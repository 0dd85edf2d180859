// Turning SGF problem files into move text and header lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "records/SgfImport.h"
#include "records/TAliasQipu.h"

namespace {

using namespace records;
using namespace std::string_literals;

struct Imported {
    std::vector<std::string> headers;
    std::string text;
};

Imported import(std::string_view bytes)
{
    Imported result;
    platform::MemoryStream stream(std::string{bytes});
    ImportSgfText(&stream, result.headers, result.text);
    return result;
}

std::vector<std::string> headersWith(std::string size, int index = 0, std::string value = "")
{
    std::vector<std::string> headers(kSgfHeaderLines);
    headers[0] = std::move(size);
    if (index > 0)
        headers[index] = std::move(value);
    return headers;
}

TEST(SgfImport, ProblemFilesGiveTheMainLineThenTheSolution)
{
    struct Case {
        const char* name;
        std::string sgf;
        std::string text;
    };
    const Case cases[] = {
        {"setup stones and one variation", "(;SZ[19]AB[aa][bb]AW[cc](;B[dd];W[ee]))",
         "B[AABBBWCC];<M B[AABBBWCC];B[DD];W[EE];/M>"},
        {"no variation", "(;AB[aa];B[bb];W[cc])", "B[AA];B[BB];W[CC];<M B[AA];B[BB];W[CC];/M>"},
        {"the last of two siblings", "(;AB[aa](;B[bb])(;B[cc];W[dd]))", "B[AA];<M B[AA];B[CC];W[DD];/M>"},
        {"a variation up to its own branch", "(;AB[aa](;B[bb])(;B[cc];W[dd](;B[ee])(;B[ff])))",
         "B[AA];<M B[AA];B[CC];W[DD];/M>"},
        {"setup nodes merged into the first", "(;GM[1]SZ[19];AW[cc];AB[aa](;B[dd]))",
         "W[CCBAA];<M W[CCBAA];B[DD];/M>"},
        {"letters skip I", "(;AB[hh][ii][ss];W[pd])", "B[HHBJJBTT];W[QD];<M B[HHBJJBTT];W[QD];/M>"},
        {"marks in the first node and later", "(;AB[aa]MA[bb]TR[cc];B[dd]MA[ee]TR[ff]CR[gg]SQ[hh])",
         "B[AA]<T 3BB1CC /T>;B[DD]<T 3EE1FF0GG4HH /T>;<M B[AA]<T 3BB1CC /T>;B[DD]<T 3EE1FF0GG4HH /T>;/M>"},
        {"labels of one letter", "(;AB[aa]LB[bb:A][cc:1][dd:甲][ee:ab];B[dd]LB[ff:c])",
         "B[AA]<T aBB /T>;B[DD]<T cFF /T>;<M B[AA]<T aBB /T>;B[DD]<T cFF /T>;/M>"},
        {"annotations next to a move", "(;AB[aa];B[dd]BM[1]TE[2]HO[1])", "B[AA];B[DD];<M B[AA];B[DD];/M>"},
        {"comments upper-cased without blanks", "(;AB[aa]C[Black to play];B[bb]C[good\\] move [a])",
         "B[AA]<C BLACKTOPLAY/C>;B[BB]<C GOOD】MOVE[A/C>;<M B[AA]<C BLACKTOPLAY/C>;B[BB]<C GOOD】MOVE[A/C>;/M>"},
        // An engine's comment keeps its "[" on a move as on the setup node.
        {"a \"[\" in comments of either node",
         "(;GM[1]FF[4]AP[GNU Go:3.8]SZ[19]AB[pd]C[GNU [13k\\]: engine];W[dp]C[GNU [13k\\]: engine])",
         "B[QD]<C GNU[13K】:ENGINE/C>;W[DQ]<C GNU[13K】:ENGINE/C>;<M B[QD]<C GNU[13K】:ENGINE/C>;W[DQ]<C "
         "GNU[13K】:ENGINE/C>;/M>"},
        // A variation may open with a move, a pass included; only AB and AW are stones there.
        {"a pass that opens a variation", "(;AB[aa](;B[]C[tenuki];W[bb]))",
         "B[AA];<M B[AA];B[WW]<C TENUKI/C>;W[BB];/M>"},
        {"a pass as tt that opens a variation", "(;AB[aa](;W[tt];B[bb]))", "B[AA];<M B[AA];W[WW];B[BB];/M>"},
        {"a move that opens a variation", "(;AB[aa](;W[cc]C[try];B[bb]))",
         "B[AA];<M B[AA];W[CC]<C TRY/C>;B[BB];/M>"},
        {"a move and stones in the root", "(;SZ[19]AB[cc]B[aa];W[bb])", "B[AABCC];W[BB];<M B[AABCC];W[BB];/M>"},
        // Stones added on a move are the move's own.
        {"stones added on a move", "(;AB[aa];B[bb]AB[cc][dd]AW[ee];W[ff])",
         "B[AA];B[BBBCCBDDWEE];W[FF];<M B[AA];B[BBBCCBDDWEE];W[FF];/M>"},
        {"stones added on a pass are left out", "(;AB[aa];B[]AB[cc];W[ff])",
         "B[AA];B[WW];W[FF];<M B[AA];B[WW];W[FF];/M>"},
        {"stones on a move off the board", "(;SZ[9]AB[aa];B[ss]AW[cc];W[ff])",
         "B[AA];W[CC];W[FF];<M B[AA];W[CC];W[FF];/M>"},
        // The game tree starts at the first "(" that ";" follows.
        {"a note with \"(\" before the game tree", "Notes (see below)\n(;AB[aa];B[bb])",
         "B[AA];B[BB];<M B[AA];B[BB];/M>"},
        {"a mail header before the game tree", "From: go@example.org (Go Club)\r\nSubject: problem (1)\r\n\r\n( \r\n;AB[aa](;B[bb]))",
         "B[AA];<M B[AA];B[BB];/M>"},
        {"names as comments", "(;AB[aa]N[答案];B[bb](;AB[cc]N[Try this]))",
         "B[AA];B[BB];<M B[AA];B[BB];B[CC]<C TRYTHIS/C>;/M>"},
        {"structure inside a comment is text", "(;AB[aa]C[a (b); \"c\" <d>\\\\];B[bb])",
         "B[AA]<C A(B);\"C\"＜D＞\\/C>;B[BB];<M B[AA]<C A(B);\"C\"＜D＞\\/C>;B[BB];/M>"},
        {"a comment cannot close its tag", "(;AB[aa]C[x/C><E 1/E>];B[bb])",
         "B[AA]<C X/C＞＜E1/E＞/C>;B[BB];<M B[AA]<C X/C＞＜E1/E＞/C>;B[BB];/M>"},
        {"passes", "(;AB[aa];B[tt];W[];B[TT])", "B[AA];B[WW];W[WW];B[WW];<M B[AA];B[WW];W[WW];B[WW];/M>"},
        {"points off a small board", "(;SZ[9]AB[aa][jj]MA[jj][bb];B[jj]C[off];W[ii];B[ab:cd])",
         "B[AA]<C OFF/C><T 3BB /T>;W[JJ];<M B[AA]<C OFF/C><T 3BB /T>;W[JJ];/M>"},
        {"a root without stones", "(;SZ[19]C[Game];B[pd];C[note]TR[aa];W[dp])",
         "B[QD]<C GAMENOTE/C><T 1AA /T>;W[DQ];<M B[QD]<C GAMENOTE/C><T 1AA /T>;W[DQ];/M>"},
        {"a move after its comment", "(;AB[aa];C[hint]B[bb])", "B[AA];B[BB]<C HINT/C>;<M B[AA];B[BB]<C HINT/C>;/M>"},
        {"compressed point lists", "(;AB[aa:bb]AW[cc];B[dd])", "B[AABBABABBBBWCC];B[DD];<M B[AABBABABBBBWCC];B[DD];/M>"},
        {"only the first game tree", "(;AB[aa];B[bb])(;AB[cc];B[dd])", "B[AA];B[BB];<M B[AA];B[BB];/M>"},
        {"blanks between the parts", " ( ; A B [aa] \r\n [bb] ( ; B [ cc ] ) ) ", "B[AABBB];<M B[AABBB];B[CC];/M>"},
    };
    for (const Case& c : cases) {
        const Imported imported = import(c.sgf);
        EXPECT_EQ(imported.text, c.text) << c.name;
    }
}

TEST(SgfImport, TheResultLoadsAsAProblemWithItsSolution)
{
    const Imported imported = import("(;SZ[19]AB[aa][bb]AW[cc]C[黑先](;B[dd];W[ee])(;B[ff]C[正解];W[gg]))");
    EXPECT_EQ(imported.headers, headersWith("19"));
    fordead::TAliasQipu record;
    record.LoadFromString(imported.text);
    auto* main = record.Content()->leftmost();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->Count(), 1);
    const auto* setup = main->HeadNode();
    EXPECT_EQ(setup->sColor, 1);
    EXPECT_EQ(setup->x, 1);
    EXPECT_EQ(setup->y, 1);
    EXPECT_EQ(setup->ShapeStr, "BBBWCC");
    EXPECT_EQ(setup->Comment, "黑先");
    ASSERT_TRUE(record.SwitchToMainSolve());
    const auto* solution = record.Content()->CurrentSub();
    ASSERT_EQ(solution->Count(), 3);
    EXPECT_EQ(solution->getCurrentStepNode(2)->x, 6);
    EXPECT_EQ(solution->getCurrentStepNode(2)->Comment, "正解");
    EXPECT_EQ(solution->getCurrentStepNode(3)->x, 7);
}

TEST(SgfImport, HeaderListHasNineLinesWithAValidBoardSize)
{
    const Imported imported =
        import("(;SZ[13]EV[Cup <1>]RE[B+R]PC[Seoul]DT[2024-05-01]PW[Lee Sedol]PB[Gu Li]WR[9d]BR[9p];B[aa])");
    EXPECT_EQ(imported.headers, (std::vector<std::string>{"13", "CUP＜1＞", "B+R", "SEOUL", "2024-05-01", "LEESEDOL",
                                                          "GULI", "9D", "9P"}));
    struct Case {
        const char* size;
        const char* header;
    };
    const Case cases[] = {{"SZ[9]", "9"},   {"SZ[ 1 ]", "1"},   {"SZ[0]", "19"}, {"SZ[20]", "19"},
                          {"SZ[13:9]", "19"}, {"SZ[99999]", "19"}, {"SZ[-5]", "19"}, {"SZ[]", "19"}, {"", "19"}};
    for (const Case& c : cases)
        EXPECT_EQ(import("(;"s + c.size + "AB[aa])").headers, headersWith(c.header)) << c.size;
}

TEST(SgfImport, PlayerNamesInHzAreDecoded)
{
    // 李昌 and 黄 in HZ; the HZ form of 黄 holds a ";", which stays inside its value.
    for (const char* charset : {"hz-gb-2312", "HZ-GB-2312"}) {
        const Imported imported = import("(;CA["s + charset + "]PB[~{@n2}~}]PW[~{;F~}]AB[aa];B[bb])");
        EXPECT_EQ(imported.headers[5], "黄") << charset;
        EXPECT_EQ(imported.headers[6], "李昌") << charset;
        EXPECT_EQ(imported.text, "B[AA];B[BB];<M B[AA];B[BB];/M>") << charset;
    }
    // Without both players or without the charset the values stay as they are.
    EXPECT_EQ(import("(;CA[hz-gb-2312]PB[~{@n2}~}]AB[aa])").headers[6], "~{@N2}~}");
    EXPECT_EQ(DecodeHzText("~{@n2}~}"), "李昌");
}

TEST(SgfImport, TextIsDecodedByMarkCharsetOrContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string comment;
    };
    const Case cases[] = {
        {"code page 936", "(;AB[aa]C[\xD6\xD0])", "中"},
        // A trail byte that is "]" belongs to its character.
        {"code page 936 with a bracket byte", "(;AB[aa]C[\xAD\x5D])", "璢"},
        {"UTF-8 without a mark", "(;AB[aa]C[中])", "中"},
        {"UTF-8 mark", "\xEF\xBB\xBF(;AB[aa]C[中])", "中"},
        {"UTF-16LE mark", "\xFF\xFE(\x00;\x00" "A\x00" "B\x00[\x00" "a\x00" "a\x00]\x00" "C\x00[\x00-N]\x00)\x00"s, "中"},
        {"CA says UTF-8 over a bad byte", "(;CA[utf-8]AB[aa]C[中\x80])", "中\xEF\xBF\xBD"},
        {"CA in upper case", "(;CA[UTF-8]AB[aa]C[中\xFF])", "中\xEF\xBF\xBD"},
        // Other charsets CA names are decoded with that charset, bad bytes substituted.
        {"EUC-KR", "(;FF[4]CA[EUC-KR]AB[aa]C[\xC0\xCC\xBC\xBC\xB5\xB9])", "이세돌"},
        {"Shift_JIS", "(;CA[Shift_JIS]AB[aa]C[\x88\xE4\x8E\x52\x97\x54\x91\xBE])", "井山裕太"},
        // The second byte of 表 is "\\" in Shift_JIS: it escapes nothing once decoded.
        {"Shift_JIS with a backslash byte", "(;CA[shift_jis]AB[aa]C[\x95\x5C];B[bb]C[x])", "X"},
        {"Latin-1", "(;CA[ISO-8859-1]AB[aa]C[M\xFCller])", "M\xC3\xBCLLER"},
        {"Latin-1 with a stray byte of another charset", "(;CA[ISO-8859-1]AB[aa]C[\x81])", "\xC2\x81"},
        // GB2312 files often hold GBK characters; they are read as code page 936.
        {"GB2312 holding GBK", "(;CA[gb2312]AB[aa]C[\x88\xD2])", "堃"},
        {"a charset iconv does not know", "(;CA[x-unknown-9]AB[aa]C[\xD6\xD0])", "中"},
        {"a charset that is no ASCII superset", "(;CA[UTF-16]AB[aa]C[\xD6\xD0])", "中"},
        {"an ASCII label on bytes that are not ASCII", "(;CA[US-ASCII]AB[aa]C[\xD6\xD0])", "中"},
        {"a name that passes iconv options", "(;CA[ASCII//IGNORE]AB[aa]C[\xD6\xD0])", "中"},
    };
    for (const Case& c : cases) {
        fordead::TAliasQipu record;
        record.LoadFromString(import(c.bytes).text);
        ASSERT_NE(record.CurrentStep, nullptr) << c.name;
        EXPECT_EQ(record.CurrentStep->Comment, c.comment) << c.name;
    }
    // Header values are decoded the same way.
    EXPECT_EQ(import("(;CA[EUC-KR]PB[\xC0\xCC\xBC\xBC\xB5\xB9]PW[Lee]AB[aa])").headers[6], "이세돌");
    // A bad byte in code page 936 text never ends it.
    EXPECT_TRUE(import("(;AB[aa]C[\xFF\xD6\xD0];B[bb])").text.starts_with("B[AA]<C \xEF\xBF\xBD中/C>;B[BB];<M "));
}

TEST(SgfImport, AnyInputGivesTheResultShape)
{
    const std::string inputs[] = {
        "", "(", ")", "((;", "(;", "(;)", ";;;", "(;B[aa]", "(;C[never closed", "(;B[aa](;W[bb]", "))(;B[aa])",
        "(;AB[aa](;(;(;B[bb])))", "(;AB[aa]\\", "(;AB[", "(;AB[aa]C[x\\", "garbage without trees", "(;SZ[19]XYZ",
        std::string(5000, '(') + ";B[aa]" + std::string(5000, ')'), std::string(3000, '[')};
    for (const std::string& input : inputs) {
        const Imported imported = import(input);
        EXPECT_EQ(imported.headers.size(), kSgfHeaderLines) << input;
        EXPECT_TRUE(imported.text.find("<M ") != std::string::npos) << input;
        EXPECT_TRUE(imported.text.ends_with("/M>")) << input;
        fordead::TAliasQipu record;
        EXPECT_NO_THROW(record.LoadFromString(imported.text)) << input;
    }
    EXPECT_EQ(import("").text, "<M /M>");

    // No stream: nothing is touched.
    std::vector<std::string> headers{"keep"};
    std::string result = "keep";
    ImportSgfText(nullptr, headers, result);
    EXPECT_EQ(headers, std::vector<std::string>{"keep"});
    EXPECT_EQ(result, "keep");
}

TEST(SgfImport, NodeAndPieceConverters)
{
    EXPECT_EQ(ConvertSgfSetupNode("AB[aa][bb]AW[cc]C[x]"), "B[AABBBWCC]<C X/C>;");
    EXPECT_EQ(ConvertSgfSetupNode("W[dd]MA[aa]"), "W[DD]<T 3AA /T>;");
    EXPECT_EQ(ConvertSgfMoveNode("B[dd]C[y]TR[aa]"), "B[DD]<C Y/C><T 1AA /T>;");
    EXPECT_EQ(ConvertSgfMoveNode("C[only]"), "<C ONLY/C>;");
    std::vector<std::string> headers;
    std::string result;
    ConvertSgfPiece("(;SZ[9]AB[aa];MA[bb];B[bb])", headers, result);
    EXPECT_EQ(headers, headersWith("9"));
    EXPECT_EQ(result, "B[AA]<T 3BB /T>;B[BB];");
    ConvertSgfPiece(";W[cc];B[dd]", headers, result);
    EXPECT_EQ(result, "W[CC];B[DD];");

    const char letters[][2] = {{'A', 'A'}, {'H', 'H'}, {'I', 'J'}, {'S', 'T'}, {'T', 'T'}, {'Z', 'Z'}};
    for (const auto& [sgf, board] : letters)
        EXPECT_EQ(SgfLetterToBoardLetter(sgf), board) << sgf;
}

}  // namespace
