// board_preview OUTDIR [ASSETDIR]: draws a board of each variant with stones, move numbers, marks, a
// teaching drawing and the marker buttons, offscreen, into OUTDIR/problem.png and OUTDIR/play.png, for
// a look at the artwork and the layout.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "boardview/TvgWQBoard.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/StyleBook.h"

namespace {

using platform::gui::Bitmap;
using platform::gui::StyledButton;

const char* const kGame = "B[QD];W[DP];B[PQ];W[DD];B[FC];W[CF];B[JD];W[QO];B[OP];W[QL];B[RP];W[RQ];B[QQ];W[RR];";

// Shows the record at its current move on board, with the cursor at the tengen and the last-move marker.
template <typename Board, typename Record>
bool shoot(Board& board, Record& record, const std::filesystem::path& file, const std::string& markerStyle)
{
    board.resize(640, 640);
    board.show();
    StyledButton cursor;
    StyledButton marker;
    cursor.setStyleLookup("movecursor");
    marker.setStyleLookup(markerStyle);
    board.SetIndicator(&cursor, 10, 10);
    board.SetActiveIndicator(&marker, 1, 1);
    board.pu = &record;
    board.SetBoardsize(19);
    board.GotoStep(0);
    board.SetWriteCount(true);
    const bool saved = board.grab().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", saved ? "wrote" : "cannot write", file.c_str());
    return saved;
}

// The game with marks and drawings on its last move, which is current.
template <typename Record>
void decorate(Record& record)
{
    record.CurrentStep = record.ParseContent(kGame);
    record.isOnInit = false;
    record.CurrentStep->GraphStr = "1RR0QQ2KK3LK4MKaCCbDC";
    record.CurrentStep->DrawingData = {
        {records::TDrawingType::tdLine, {{0.60f, 0.28f}, {0.76f, 0.40f}}},
        {records::TDrawingType::tdCircle, {{0.12f, 0.12f}, {0.22f, 0.22f}}},
        {records::TDrawingType::tdFree,
         {{0.30f, 0.70f}, {0.34f, 0.66f}, {0.40f, 0.68f}, {0.44f, 0.74f}, {0.50f, 0.72f}, {0.54f, 0.76f}}},
    };
    record.CurrentStep->SelectDrawing({1, -1});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: board_preview OUTDIR [ASSETDIR]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::filesystem::path out = argv[1];
    const std::string assets = argc == 3 ? std::string(argv[2]) + "/" : platform::programFolder();
    std::filesystem::create_directories(out);
    platform::setProgramFolder(assets);
    platform::gui::StyleBook::install(
        std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(assets + "style.qss", assets)));
    const Bitmap black = Bitmap::fromFile(assets + "stones/black.png");
    const Bitmap white = Bitmap::fromFile(assets + "stones/white.png");

    records::fordead::TAliasQipu problem;
    decorate(problem);
    boardview::fordead::TvgWQBoard problemBoard;
    problemBoard.SetQiBuffer(&white, &black);
    problemBoard.CurrentChosePoint = "CQ";
    bool ok = shoot(problemBoard, problem, out / "problem.png", "newIndicator");

    // The play board stands one move earlier, where two variations branch off beside the next move.
    records::forplay::TAliasQipu play;
    decorate(play);
    auto* last = play.CurrentStep;
    auto* branch = last->preNode();
    std::swap(branch->GraphStr, last->GraphStr);
    std::swap(branch->DrawingData, last->DrawingData);
    for (auto [x, y] : {std::pair{18, 18}, std::pair{15, 18}}) {
        play.SetCurrentStep(branch);
        play.AddStep(x, y, 2);
    }
    play.SetCurrentStep(branch);
    boardview::forplay::TvgWQBoard playBoard;
    playBoard.SetQiBuffer(&white, &black);
    ok = shoot(playBoard, play, out / "play.png", "activeindicator") && ok;
    return ok ? 0 : 1;
}
