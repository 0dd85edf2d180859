// board_preview OUTDIR [ASSETDIR]: draws a board of each variant with stones, move numbers, marks, a
// teaching drawing and the marker buttons, offscreen, into OUTDIR/problem.png and OUTDIR/play.png, for
// a look at the artwork and the layout; into OUTDIR/input.png, a play board edited by mouse events as a
// student's clicks and drags would send them; into OUTDIR/answer.png, a problem half answered by
// clicks, the tree's reply played by the board's own timer; into OUTDIR/counting.png, a finished 9-line
// game counted, its dead stones marked by clicks; into OUTDIR/numbers.png, problem boards of every size
// at a small and a large width full of two- and three-digit move numbers.
#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "boardview/TvgWQBoard.h"
#include "platform/core/ProgramFolder.h"
#include "records/Coordinates.h"
#include "tools/PreviewSupport.h"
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
    return preview::save(board, file);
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

// Sends a mouse event at a point of window to the widget under it, as the window system would.
void mouse(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers keys = {})
{
    QWidget* target = window.childAt(at);
    if (!target)
        target = &window;
    QMouseEvent event(type, target->mapFrom(&window, QPointF(at)), window.mapToGlobal(QPointF(at)), button, held, keys);
    QCoreApplication::sendEvent(target, &event);
}

void click(QWidget& window, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
{
    mouse(window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, keys);
    mouse(window, QEvent::MouseButtonPress, at, button, button, keys);
    mouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton, keys);
}

void drag(QWidget& window, std::initializer_list<QPoint> path)
{
    const QPoint* point = path.begin();
    mouse(window, QEvent::MouseMove, *point, Qt::NoButton, Qt::NoButton);
    mouse(window, QEvent::MouseButtonPress, *point, Qt::LeftButton, Qt::LeftButton);
    for (++point; point != path.end(); ++point)
        mouse(window, QEvent::MouseMove, *point, Qt::NoButton, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, *(path.end() - 1), Qt::LeftButton, Qt::NoButton);
}

// A board of the variant filling a 640 by 640 window, with the move cursor and the marker buttons the
// screens style; the board goes before the buttons it hooks.
template <typename Board>
struct BoardWindow {
    BoardWindow(const Bitmap& white, const Bitmap& black)
    {
        window.resize(640, 640);
        board = new Board(&window);
        board->setGeometry(0, 0, 640, 640);
        board->SetQiBuffer(&white, &black);
        cursor = button("movecursor");
    }
    ~BoardWindow() { delete board; }
    BoardWindow(const BoardWindow&) = delete;
    BoardWindow& operator=(const BoardWindow&) = delete;

    StyledButton* button(const char* style)
    {
        auto* made = new StyledButton(&window);
        made->setStyleLookup(style);
        return made;
    }

    QWidget window;
    Board* board = nullptr;
    StyledButton* cursor = nullptr;
};

// A play board edited by the mouse: setup stones by Shift and Ctrl clicks on the cursor, moves from the
// host, letter and shape marks, a mark deleted with the right button, a dragged rectangle and a
// free-hand stroke.
bool shootInput(const std::filesystem::path& file, const Bitmap& white, const Bitmap& black)
{
    records::forplay::TAliasQipu record;
    BoardWindow<boardview::forplay::TvgWQBoard> scene(white, black);
    QWidget& window = scene.window;
    auto* board = scene.board;
    board->SetIndicator(scene.cursor, 10, 10);
    board->SetActiveIndicator(scene.button("activeindicator"), 1, 1);
    board->pu = &record;
    board->SetBoardsize(19);
    board->OnSendOut = [board](std::string& msg) {
        if (msg.starts_with("deletegraph ")) {
            board->DeleteGraphOnCor(msg.substr(12));
            board->DrawGraph_Ex();
            board->CanClick = true;
        }
    };
    window.show();
    const auto at = [](int column, int row) { return QPoint(column * 32, row * 32); };

    board->ReceiveStep("B[QD]");
    click(window, at(16, 6), Qt::LeftButton, Qt::ShiftModifier);
    click(window, at(14, 3), Qt::LeftButton, Qt::ControlModifier);
    for (const char* move : {"W[DP]", "B[PQ]", "W[DD]", "B[FC]", "W[CF]"})
        board->ReceiveStep(move);
    board->NowShowMoveIndicator = false;
    board->addGraphAlpha = true;
    for (QPoint point : {at(10, 10), at(11, 10), at(12, 10), at(13, 13)})
        click(window, point);
    board->addGraphAlpha = false;
    board->addgraphShape = true;
    board->CurrentShape = boardview::TShapeClick::tSTrigle;
    click(window, at(4, 4));
    board->CurrentShape = boardview::TShapeClick::tSRectangle;
    click(window, at(16, 16));
    board->addgraphShape = false;
    mouse(window, QEvent::MouseMove, at(13, 13), Qt::NoButton, Qt::NoButton);
    click(window, at(13, 13), Qt::RightButton);
    board->NowIsDrawing = true;
    board->DrawingType = records::TDrawingType::tdRectangle;
    drag(window, {at(6, 13), at(8, 15), at(9, 17)});
    board->DrawingType = records::TDrawingType::tdFree;
    drag(window, {at(12, 5) + QPoint(3, 1), at(13, 6) + QPoint(2, 4), at(14, 5) + QPoint(5, 2),
                  at(15, 7) + QPoint(1, 3), at(16, 9) + QPoint(4, 4), at(17, 8) + QPoint(3, 1)});
    board->NowIsDrawing = false;
    board->NowShowMoveIndicator = true;
    mouse(window, QEvent::MouseMove, at(10, 16) + QPoint(2, -3), Qt::NoButton, Qt::NoButton);

    return preview::save(window, file);
}

// A problem as the practice screen shows it: numbered moves, both last-move markers; the student
// answers off the tree first, then right, the reply comes half a second later, and the pointer rests
// on the next point.
bool shootAnswer(const std::filesystem::path& file, const Bitmap& white, const Bitmap& black)
{
    records::fordead::TAliasQipu record;
    BoardWindow<boardview::fordead::TvgWQBoard> scene(white, black);
    QWidget& window = scene.window;
    auto* board = scene.board;
    board->SetActiveIndicator(scene.button("newIndicator"), 1, 1);
    board->SetActiveIndicator1(scene.button("ActiveIndicator"), 1, 1);
    board->pu = &record;
    board->Clear();
    // A corner problem, black to live: the stones ride on the first move; R2 lives, S2 dies.
    record.CurrentStep = record.ParseContent(
        "W[TEBPBBPCBQDBRDBSDWOBWOCWODWPEWQEWRE]<V B[SB];W[RB];/V>;B[RB];W[SC];B[SB]<E 1/E>;");
    record.isOnInit = false;
    board->SetBoardsize(19);
    board->SetWriteCount(true);
    board->SetContinueCount(true);
    board->CountStart = 1;
    board->GotoStep(-4);
    board->SetIndicator_EX(scene.cursor, -9, -9);
    board->OnSendOut = [board](std::string& msg) {
        std::printf("board: %s\n", msg.c_str());
        if (msg.starts_with("STEP "))
            board->ReceiveStep((board->GetCurrentColor() == 1 ? "B[" : "W[") + msg.substr(5) + "]");
    };
    window.show();
    const auto at = [](int column, int row) { return QPoint(column * 32, row * 32); };
    mouse(window, QEvent::MouseMove, at(10, 10), Qt::NoButton, Qt::NoButton);
    click(window, at(10, 10));
    click(window, at(17, 2));
    preview::waitFor(700);
    mouse(window, QEvent::MouseMove, at(18, 2), Qt::NoButton, Qt::NoButton);
    return preview::save(window, file);
}

// A finished 9-line game in counting mode: black's wall on column D, white's on E, the stones beyond
// each wall dead; the host marks what is clicked.
bool shootCounting(const std::filesystem::path& file, const Bitmap& white, const Bitmap& black)
{
    records::forplay::TAliasQipu record;
    BoardWindow<boardview::forplay::TvgWQBoard> scene(white, black);
    QWidget& window = scene.window;
    auto* board = scene.board;
    board->SetIndicator(scene.cursor, 5, 5);
    board->SetBoardsize(9);
    board->pu = &record;
    std::string moves;
    for (char row : std::string("ABCDEFGHJ"))
        moves += std::string("B[D") + row + "];W[E" + row + "];";
    moves += "B[GE];W[BG];B[HC];W[BB];B[GH];";
    record.CurrentStep = record.ParseContent(moves);
    record.isOnInit = false;
    board->GotoStep(0);
    board->NowShowMoveIndicator = false;
    board->SetBoardType(records::TAliasBoardType::taBTCalc);
    board->OnSendOut = [board](std::string& msg) {
        std::printf("board: %s\n", msg.c_str());
        if (msg.starts_with("STONE "))
            board->DoRemove(1, msg.substr(6));
        else if (msg.starts_with("UNDOR "))
            board->DoRemove(2, msg.substr(6));
    };
    window.show();
    const auto at = [](int column, int row) { return QPoint(column * 64, row * 64); };
    for (QPoint point : {at(7, 5), at(2, 7), at(8, 3), at(2, 2), at(7, 8)})
        click(window, point);
    return preview::save(window, file);
}

// Problem boards of 9, 13, 19 and 21 lines at the smallest and a large width, every other line full of
// stones numbered from 98 on, so two- and three-digit numbers stand side by side.
bool shootNumbers(const std::filesystem::path& file, const Bitmap& white, const Bitmap& black)
{
    const int sizes[] = {9, 13, 19, 21};
    const int widths[] = {380, 760};
    QWidget window;
    window.resize(4 * 760, 380 + 760);
    std::vector<std::unique_ptr<records::fordead::TAliasQipu>> records;
    std::vector<boardview::fordead::TvgWQBoard*> boards;
    int top = 0;
    for (const int width : widths) {
        for (int k = 0; k < 4; ++k) {
            const int size = sizes[k];
            std::string moves;
            for (int row = 1; row <= size; row += 2)
                for (int column = 1; column <= size; ++column)
                    moves += std::string(column % 2 ? "B[" : "W[") + records::CorNumToStr(column) +
                             records::CorNumToStr(row) + "];";
            auto& record = *records.emplace_back(std::make_unique<records::fordead::TAliasQipu>());
            record.CurrentStep = record.ParseContent(moves);
            record.isOnInit = false;
            auto* board = boards.emplace_back(new boardview::fordead::TvgWQBoard(&window));
            board->setGeometry(k * 760, top, width, width);
            board->SetQiBuffer(&white, &black);
            board->SetShowCor(false);
            board->pu = &record;
            board->SetBoardsize(size);
            board->GotoStep(0);
            board->CountStart = -97;
            board->SetWriteCount(true);
        }
        top += width;
    }
    window.show();
    const bool saved = preview::save(window, file);
    // The boards go before the records they show.
    for (auto* board : boards)
        delete board;
    return saved;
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
    ok = shootInput(out / "input.png", white, black) && ok;
    ok = shootAnswer(out / "answer.png", white, black) && ok;
    ok = shootCounting(out / "counting.png", white, black) && ok;
    ok = shootNumbers(out / "numbers.png", white, black) && ok;
    return ok ? 0 : 1;
}
