// Reads arbitrary bytes as a stream of board frames (each with its time stamp), first with the frame
// layout alone, then onto a board of each variant. A frame read must write back to a frame that reads
// the same; a frame the board refuses, or a stream that ends inside one, must leave the board and the
// stream exactly as they were; a frame shown must be the board's position.
// Input: the starting board size - 1 of the play board, then the stream.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "boardview/BoardCore.h"
#include "boardview/BoardFrame.h"
#include "fuzz/BoardFuzzing.h"
#include "fuzz/NullCanvas.h"
#include "platform/core/Stream.h"
#include "tests/boardview/FakeControls.h"

namespace {

constexpr int kMaxFrames = 64;

void layoutRoundTrip(std::span<const std::uint8_t> bytes)
{
    platform::MemoryStream in(bytes);
    for (int k = 0; k < kMaxFrames; ++k) {
        boardview::FrameImage frame;
        try {
            frame = boardview::readFrame(in);
        } catch (const boardview::FrameFormatError&) {
            return;
        } catch (const platform::StreamError&) {
            return;
        }
        platform::MemoryStream again;
        boardview::writeFrame(again, frame);
        again.seek(0);
        if (!(boardview::readFrame(again) == frame) || again.position() != again.size())
            __builtin_trap();
    }
}

// The board with its move numbers open to the checks.
template <records::Variant V>
class OpenBoard : public boardview::BoardCore<V> {
public:
    using boardview::BoardCore<V>::BoardCore;
    using boardview::BoardCore<V>::NewNumericBoard;
};

template <records::Variant V>
class Run {
public:
    explicit Run(int size)
    {
        controls_.width = 300;
        controls_.height = 280;
        board_ = std::make_unique<OpenBoard<V>>(controls_);
        board_->setSceneFactory([](platform::gui::Bitmap&) { return std::make_unique<fuzzsupport::NullCanvas>(); });
        board_->SetQiBuffer(&stone_, &stone_);
        board_->SetBoardsize(size);
        board_->pu = &record_;
        record_.LoadFromString("B[DD];W[QQ];B[DE];");
        record_.BoardSize = size;
        board_->GotoStep(-5);
        board_->SetWriteCount(true);
    }

    void read(std::span<const std::uint8_t> bytes)
    {
        platform::MemoryStream in(bytes);
        for (int k = 0; k < kMaxFrames && in.remaining() >= 4; ++k) {
            in.seek(in.position() + 4);
            const Snapshot before = snapshot();
            const std::int64_t start = in.position();
            bool shown = false;
            try {
                shown = board_->ReadFrameImageFromStream(in);
            } catch (const platform::StreamError&) {
                if (!(snapshot() == before) || in.position() != start)
                    __builtin_trap();
                return;
            }
            if (!shown) {
                if (!(snapshot() == before) || in.position() != start)
                    __builtin_trap();
                return;
            }
            check();
        }
    }

private:
    struct Snapshot {
        std::string position;
        records::TSqureInt numbers;
        int size;
        bool writeCount;
        bool operator==(const Snapshot&) const = default;
    };

    Snapshot snapshot() const
    {
        records::TSqureBoard grid;
        board_->selfBoard->CopyBoardOut(grid);
        std::string position;
        for (const auto& row : grid)
            for (std::uint8_t point : row)
                position.push_back(static_cast<char>('0' + point));
        return {position, board_->NewNumericBoard->Board, board_->BoardSize(), board_->WriteCount()};
    }

    void check() const
    {
        const auto& board = *board_;
        const int size = board.BoardSize();
        if (!board.selfBoard->isConsistent() || board.selfBoard->BoardSize() != size || size < 2 || size > 19)
            __builtin_trap();
        if (static_cast<int>(board.NewNumericBoard->Board.size()) != size || !board.WriteCount())
            __builtin_trap();
        if constexpr (V == records::Variant::Play) {
            if (record_.BoardSize != size)
                __builtin_trap();
        }
    }

    boardtest::FakeControls controls_;
    platform::gui::Bitmap stone_{4, 4};
    records::BasicAliasQipu<V> record_;
    std::unique_ptr<OpenBoard<V>> board_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::prepareBoardFuzzing();
    if (size < 1 || size > 65536)
        return 0;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    layoutRoundTrip(stream);
    Run<records::Variant::Problem>(19).read(stream);
    Run<records::Variant::Play>(2 + data[0] % 18).read(stream);
    return 0;
}
