// Plays arbitrary sequences of host moves, navigation, taking back, pointer and tap input (answers
// judged, replies timed), editing tools, counting and size changes on a board of each variant, with a
// host that answers from inside its handler by playing moves, navigating, counting and changing the
// size. The rules model must stay consistent, the shown
// position must fit the board, and nothing may fail but with a reported error.
// Input: the board size - 1, a byte of host habits, then operations of four bytes: kind, a, b, c.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boardview/BoardCore.h"
#include "fuzz/BoardFuzzing.h"
#include "fuzz/NullCanvas.h"
#include "records/MoveText.h"
#include "tests/boardview/FakeControls.h"

namespace {

using platform::gui::MouseButton;
using platform::gui::ShiftStates;

// Letters of point texts, with some that are no coordinate of any board or only of a large one.
constexpr char kLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZadq0[";

char letter(std::uint8_t byte)
{
    return kLetters[byte % (sizeof kLetters - 1)];
}

template <records::Variant V>
class Run {
public:
    Run(int size, std::uint8_t habits) : habits_(habits)
    {
        controls_.width = 300;
        controls_.height = 280;
        board_ = std::make_unique<boardview::BoardCore<V>>(controls_);
        board_->setSceneFactory([](platform::gui::Bitmap&) { return std::make_unique<fuzzsupport::NullCanvas>(); });
        board_->SetQiBuffer(&stone_, &stone_);
        board_->SetBoardsize(size);
        board_->SetIndicator(&cursor_, 10, 10);
        board_->SetActiveIndicator(&marker_, 1, 1);
        board_->pu = &record_;
        board_->OnSendOut = [this](std::string& msg) { answer(msg); };
    }
    ~Run()
    {
        board_.reset();
    }

    void step(std::uint8_t kind, std::uint8_t a, std::uint8_t b, std::uint8_t c)
    {
        auto& board = *board_;
        const float x = static_cast<float>(a) * 1.25f - 10;
        const float y = static_cast<float>(b) * 1.25f - 10;
        const auto button = static_cast<MouseButton>(c % 3);
        const auto shift = static_cast<ShiftStates>(c >> 2);
        try {
            switch (kind % 17) {
            case 0:
                board.ReceiveStep(std::string(c & 1 ? "W[" : "B[") + letter(a) + letter(b) + "]");
                break;
            case 1:
                board.GotoStep(-static_cast<int>(a % 8));
                break;
            case 2:
                board.Undo();
                break;
            case 3:
                board.MouseMove(shift, x, y);
                break;
            case 4:
                board.MouseDown(button, shift, x, y);
                break;
            case 5:
                board.MouseUp(button, shift, x, y);
                break;
            case 6:
                board.DoGesture({x, y});
                break;
            case 7:
                board.NowIsDrawing = c & 1;
                board.DrawingType = static_cast<records::TDrawingType>(a % 5);
                board.addGraphAlpha = c & 2;
                board.addgraphShape = c & 4;
                board.CurrentShape = static_cast<boardview::TShapeClick>(b % 7);
                board.NowShowMoveIndicator = c & 8;
                break;
            case 8:
                board.IndicatorMouseDown(button, shift, {x, y});
                board.IndicatorMouseUp(button, static_cast<ShiftStates>(shift & 7), {x, y});
                break;
            case 9:
                board.DeleteGraphOnCor(c & 1 ? std::string("allgraph") : std::string{letter(a), letter(b)});
                break;
            case 10:
                board.MouseClick(static_cast<std::uint8_t>(c % 16));
                break;
            case 11:
                board.SetBoardsize(a % 24);
                break;
            case 12:
                for (boardtest::FakeTimer* timer : controls_.timers)
                    if (timer->enabled())
                        timer->fire();
                board.CanClick = board.CanClick || (c & 1);
                break;
            case 13:
                board.SetWriteCount(c & 1);
                board.SetContinueCount(c & 2);
                board.DrawGraph_Ex();
                break;
            case 14:
                if (c & 1)
                    board.Clear();
                else
                    board.AliasClear();
                break;
            case 15:
                board.SetBoardType(c & 1 ? records::TAliasBoardType::taBTCalc : records::TAliasBoardType::taBTLocal);
                break;
            default:
                if constexpr (V == records::Variant::Problem)
                    board.NeedResponse = c & 16;
                board.DoRemove(c % 4, std::string{letter(a), letter(b)});
                break;
            }
        } catch (const records::ConversionError&) {
            // A handicap item whose count is not a digit, as a record text can hold.
        }
        check();
    }

private:
    // The host: some messages are answered by calling back in, a few levels deep at most.
    void answer(const std::string& msg)
    {
        if (depth_ >= 3)
            return;
        ++depth_;
        ++answers_;
        auto& board = *board_;
        if (msg == "1" && (habits_ & 1) && answers_ % 3 == 0)
            board.ReceiveStep(std::string(answers_ % 2 ? "W[" : "B[") + letter(static_cast<std::uint8_t>(answers_)) +
                              letter(static_cast<std::uint8_t>(answers_ * 7)) + "]");
        else if (msg == "1" && (habits_ & 2) && answers_ % 5 == 0)
            board.GotoStep(-4);
        else if (msg.starts_with("WHITED") && (habits_ & 4))
            board.SetBoardsize(9 + answers_ % 13);
        else if (msg.starts_with("deletegraph ") && (habits_ & 8))
            board.DeleteGraphOnCor(msg.substr(12));
        else if (msg == "99" && (habits_ & 16))
            board.Undo();
        else if (msg.starts_with("STONE ") && (habits_ & 32))
            board.DoRemove(1, msg.substr(6));
        else if (msg.starts_with("UNDOR ") && (habits_ & 32))
            board.DoRemove(2, msg.substr(6));
        else if (msg.starts_with("STEP ") && (habits_ & 64))
            board.ReceiveStep((board.GetCurrentColor() == 1 ? "B[" : "W[") + msg.substr(5) + "]");
        --depth_;
    }

    void check() const
    {
        const auto& board = *board_;
        if (!board.selfBoard->isConsistent() || board.selfBoard->BoardSize() != board.BoardSize())
            __builtin_trap();
        if (board.GetCurrentColor() > 2)
            __builtin_trap();
        // Dead stones are counted while they are marked and no longer.
        if (board.BlackDead() < 0 || board.WhiteDead() < 0)
            __builtin_trap();
    }

    boardtest::FakeControls controls_;
    boardtest::FakeControl cursor_;
    boardtest::FakeControl marker_;
    platform::gui::Bitmap stone_{4, 4};
    records::BasicAliasQipu<V> record_;
    std::unique_ptr<boardview::BoardCore<V>> board_;
    std::uint8_t habits_;
    int depth_ = 0;
    int answers_ = 0;
};

template <records::Variant V>
void play(const std::uint8_t* data, std::size_t size)
{
    Run<V> run(1 + data[0] % 21, data[1]);
    for (std::size_t i = 2; i + 4 <= size; i += 4)
        run.step(data[i], data[i + 1], data[i + 2], data[i + 3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::prepareBoardFuzzing();
    // Long runs say nothing new and only slow the search down.
    if (size < 2 || size > 4096)
        return 0;
    play<records::Variant::Problem>(data, size);
    play<records::Variant::Play>(data, size);
    return 0;
}
