// SGF problems as collections write them, loaded as the practice screen loads them and answered through
// its judging: each file's right lines are judged right at their ends, its wrong lines wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "tools/practice/PracticeProblem.h"

namespace {

using practicecheck::LineAnswer;
using practicecheck::Move;
using practicecheck::PracticeProblem;
using practicecheck::Verdict;

// "B[dd] W[]" as moves: SGF points, a pass for anything else.
std::vector<Move> lineOf(std::string_view text)
{
    std::vector<Move> line;
    for (std::size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
        Move move;
        move.colour = text[at - 1] == 'B' ? 1 : 2;
        const std::size_t close = text.find(']', at);
        const std::string_view point = text.substr(at + 1, close - at - 1);
        if (point.size() == 2 && point[0] >= 'a' && point[0] <= 's' && point[1] >= 'a' && point[1] <= 's') {
            move.x = point[0] - 'a' + 1;
            move.y = point[1] - 'a' + 1;
        } else {
            move.pass = true;
        }
        line.push_back(move);
    }
    return line;
}

struct Case {
    const char* name;
    std::string sgf;                       // UTF-8; written in code page 936 when gbk is set
    std::vector<const char*> rightLines;   // each judged right at its end and not before
    std::vector<const char*> wrongLines;   // each judged wrong
    int colourToPlay = 0;                  // asked for when the problem is shown; 0: not checked
    bool gbk = false;
};

TEST(PracticeAnswers, RightLinesAreJudgedRightAtTheirEndsAndWrongLinesWrong)
{
    const Case cases[] = {
        {"answers only in variations, marked Correct and Wrong",
         "(;GM[1]FF[4]SZ[19]HA[0]KM[0]GN[Cho L&D (abc)]AB[ab][bb][cb][db][eb]AW[ca][ea][fb][ac][bc][cc][dc][ec][fc]"
         "C[Elementary](;B[ba]C[Correct.])(;B[da]WV[];W[ba];B[fa];W[hb]C[Wrong.]))",
         {"B[ba]"},
         {"B[da] W[ba] B[fa] W[hb]"},
         1},
        {"answers only in variations, nothing marked",
         "(;SZ[19]AB[cr][dr][er]AW[cq][dq][eq][fq][fr](;B[bs];W[cs];B[ds])(;B[ds];W[bs]))",
         {"B[bs] W[cs] B[ds]"},
         {"B[ds] W[bs]"}},
        {"a main line going on in variations", "(;SZ[19]AW[cq][dq][eq][er]AB[cr][dr];B[bs];W[cs](;B[ds];W[as])(;B[as];W[ds]))",
         {"B[bs] W[cs] B[ds] W[as]"},
         {"B[bs] W[cs] B[as] W[ds]"}},
        {"the right line not first",
         "(;AB[cb][ea][eb][ec][ed][ee][de][ce][be][ae][ad]AW[aa][bb][ac][bd][cd][dd][dc][db]AP[goproblems]"
         "(;B[da];W[ca]C[Adv. ko])(;B[ca];W[da];B[bc]C[Well done!RIGHT]))",
         {"B[ca] W[da] B[bc]"},
         {"B[da] W[ca]"}},
        {"several right lines",
         "(;AB[ac][bd][be][ce][de][ee][fe][fd][fc][fb][fa]AW[ba][bc][cc][cd][dd][ed][ec][eb][ea]AP[goproblems]"
         "(;B[ab];W[db];B[bb];W[cb];B[ca]C[RIGHT])(;B[bb](;W[ab]C[Adv. koCHOICE])(;W[cb];B[ab];W[db];B[ca]C[RIGHT]))"
         "(;B[db];W[ab]C[]))",
         // The board answers B[bb] along the right line, not with the ko the file lists first.
         {"B[ab] W[db] B[bb] W[cb] B[ca]", "B[bb] W[cb] B[ab] W[db] B[ca]"},
         {"B[db] W[ab]"}},
        {"a wrong try refuted in a sub-variation",
         "(;GM[1]FF[4]SZ[19]AB[da][bb][hb][cc][hc][cd][dd][hd][ee][fe][he][df]AW[ba][ea][cb][eb][dc][ed][fd][gd]"
         "C[Intermediate](;B[ca]WV[];W[bc];B[db];W[cb]C[Wrong.])(;B[ab];W[gb](;B[fc];W[gc];B[ca]C[Correct.])"
         "(;B[gc]WV[];W[fc];B[ga];W[fa]C[Wrong; advantageous ko.])))",
         {"B[ab] W[gb] B[fc] W[gc] B[ca]"},
         {"B[ab] W[gb] B[gc] W[fc] B[ga] W[fa]", "B[ca] W[bc] B[db] W[cb]"}},
        // A Chinese collection: a question, the answer by name, a variation of it, failures, all in GBK.
        {"names of a Chinese collection",
         "(;CA[gb2312]AB[pe][oe][ne][md][ld][lc][kb][jc][rb][rc][pc][pd]AW[lb][mb][nb][mc][od][oc][pb][qb]"
         "AP[MultiGo:4.4.4]SZ[19]MULTIGOGM[0](;C[本题展示的是破眼的基本手法。]N[审题])"
         "(;B[oa]N[正解];W[na];B[ob];W[pa];B[nc]C[白死。])(;B[oa]N[变化];W[la];B[ob])(;B[nd]N[失败1];W[oa])"
         "(;B[qa]N[失败2];W[nd]))",
         {"B[oa] W[na] B[ob] W[pa] B[nc]"},
         {"B[nd] W[oa]", "B[qa] W[nd]"},
         1,
         true},
        // Two problems in one line, parted by a pass: the second is the other colour's when the pass
        // falls where the student is to play, the same colour's when it is the board's reply.
        {"two problems parted by a pass of the student's colour",
         "(;AB[pd][qd][qc][rc][sb][nc][od]AW[rb][qb][pc][oc][nb][nd][md]C[第7图 黑先 第8图 白先];B[ob];W[pb];"
         "B[mc];W[lc];B[na];W[jc]C[以上为第7图正解];B[zz];W[ek];B[fk];W[fl]C[以上为第8图正解])",
         {"B[ob] W[pb] B[mc] W[lc] B[na] W[jc] B[zz] W[ek] B[fk] W[fl]"},
         {"B[aa]"}},
        {"two problems parted by a pass of the reply's colour",
         "(;AB[rc][qd][pd][qc][pb]AW[rd][qe][pe][oc][ob][rb]C[第33图 黑先 第34图 黑先];B[rb];W[qb];B[sb];W[sc];"
         "B[nb]C[以上为第33图正解];W[zz];B[el];W[dl];B[dm]C[以上为第34图正解])",
         {"B[rb] W[qb] B[sb] W[sc] B[nb] W[zz] B[el] W[dl] B[dm]"},
         {"B[aa]"}},
        // Black stones only and Black to play: the board asks for Black.
        {"a one-colour setup with its answers in variations",
         "(;SZ[19]AB[ar][br][cr][dr][er][fr][fs](;B[bs]C[Correct.])(;B[cs];W[bs]C[Wrong.]))", {"B[bs]"}, {"B[cs] W[bs]"}, 1},
        {"a variation that opens with a setup node",
         "(;SZ[19]AB[cc][dd]AW[ee][ff](;AW[gg]C[White has added a stone];B[hh];W[ii])(;B[ii];W[hh]))",
         {"B[hh] W[ii]"},
         {"B[ii] W[hh]"},
         1},
        // A teaching site's tenuki lines: a pass of the student's colour and the reply that punishes it,
        // at the point the student's own answer takes.
        {"a tenuki refuted at the point of the answer",
         "(;SZ[9]AW[cd][be][cf][df][dg][ch]AB[gd][bf][bg][cg][gg][bh](;B[dh];W[eh](;B[ci]C[RIGHT])"
         "(;B[di];W[ei](;B[ci]C[RIGHT])(;B[];W[ci]))(;B[];W[di]))(;B[];W[dh]))",
         {"B[dh] W[eh] B[ci]", "B[dh] W[eh] B[di] W[ei] B[ci]"},
         {}},
        {"a tenuki refuted at the point of the answer, written before it",
         "(;SZ[9]AW[cd][be][cf][df][dg][ch]AB[gd][bf][bg][cg][gg][bh](;B[];W[dh])(;B[dh];W[eh](;B[];W[di])"
         "(;B[ci]C[RIGHT])(;B[di];W[ei](;B[];W[ci])(;B[ci]C[RIGHT]))))",
         {"B[dh] W[eh] B[ci]", "B[dh] W[eh] B[di] W[ei] B[ci]"},
         {}},
        // A teaching site's tag before the words that explain the answer, the answer not first.
        {"\"[OK]\" before its words",
         "(;SZ[19]AB[cr][dr][er]AW[cq][dq][eq][fq][fr](;B[ds];W[bs]C[Too slow.])"
         "(;B[bs];W[cs];B[ds]C[[OK\\] Black lives in the corner.]))",
         {"B[bs] W[cs] B[ds]"},
         {"B[ds] W[bs]"}},
        // A classic book's right line after a reply that fails: the board answers along the right line.
        {"a right line after a reply that fails",
         "(;SZ[19]AB[dd]AW[pp]C[黑先](;B[cc](;W[dc];B[cd])(;W[cd];B[dc]C[正解]))(;B[ee];W[cc]))",
         {"B[cc] W[cd] B[dc]"},
         {"B[ee] W[cc]"},
         1,
         true},
        // A classic book's problem on an empty corner, one line and no marks: the student plays its first
        // move, as he plays one of several.
        {"one line on an empty board",
         "(;SZ[19]C[黑先];B[ed];W[cc];B[ce];W[ec];B[fc];W[fb];B[fd];W[dd])",
         {"B[ed] W[cc] B[ce] W[ec] B[fc] W[fb] B[fd] W[dd]"},
         {"B[ce]"},
         1,
         true},
        {"tenukis among many first moves",
         "(;SZ[9]AB[ee](;B[];W[ia])(;B[aa]C[RIGHT])(;B[ba])(;B[ca])(;B[da])(;B[ea])(;B[fa])(;B[ga])(;B[ha])"
         "(;B[ia])(;B[];W[aa]))",
         {"B[aa]"},
         {"B[ba]", "B[ia]"}},
    };
    PracticeProblem problem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.gbk ? platform::utf8ToCp936(c.sgf) : c.sgf;
        for (const char* right : c.rightLines) {
            ASSERT_TRUE(problem.load("problem.sgf", bytes));
            if (c.colourToPlay != 0) {
                EXPECT_EQ(problem.colourToPlay(), c.colourToPlay);
            }
            const std::vector<Move> line = lineOf(right);
            const LineAnswer answer = problem.answer(line);
            EXPECT_FALSE(answer.left) << right;
            EXPECT_EQ(answer.verdict, Verdict::Right) << right;
            EXPECT_EQ(answer.played, line.size()) << right;
        }
        for (const char* wrong : c.wrongLines) {
            ASSERT_TRUE(problem.load("problem.sgf", bytes));
            const LineAnswer answer = problem.answer(lineOf(wrong));
            EXPECT_FALSE(answer.left) << wrong;
            EXPECT_EQ(answer.verdict, Verdict::Wrong) << wrong;
        }
    }
}

}  // namespace
