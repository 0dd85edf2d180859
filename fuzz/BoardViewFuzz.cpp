// Shows arbitrary record texts, mark texts, position texts, chosen points and drawings on a board of
// each variant: drawing must stay inside the board and nothing may fail but with a reported error.
// Input: the board size - 1, the view width - 20, then fields separated by 0x01: record text, marks,
// position text, second position text, chosen points, drawing points (pairs of bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boardview/BoardCore.h"
#include "fuzz/BoardFuzzing.h"
#include "fuzz/NullCanvas.h"
#include "records/MoveText.h"
#include "tests/boardview/FakeControls.h"

namespace {

using namespace platform::gui;
using fuzzsupport::NullCanvas;

template <records::Variant V>
void show(int size, float width, const std::vector<std::string>& field)
{
    boardtest::FakeControls controls;
    controls.width = width;
    controls.height = 300;
    boardview::BoardCore<V> board(controls);
    board.setSceneFactory([](Bitmap&) { return std::make_unique<NullCanvas>(); });
    const Bitmap stone(4, 4);
    board.SetQiBuffer(&stone, &stone);
    board.SetBoardsize(size);
    records::BasicAliasQipu<V> record;
    try {
        record.CurrentStep = record.ParseContent(field[0]);
    } catch (const records::ConversionError&) {
        record.CurrentStep = nullptr;
    }
    record.isOnInit = record.CurrentStep == nullptr;
    if (record.CurrentStep) {
        record.CurrentStep->GraphStr = field[1];
        records::TDrawPoint drawing{static_cast<records::TDrawingType>(field[5].size() % 5), {}};
        for (std::size_t i = 0; i + 1 < field[5].size(); i += 2)
            drawing.Data.push_back({static_cast<unsigned char>(field[5][i]) / 128.0f,
                                    static_cast<unsigned char>(field[5][i + 1]) / 128.0f});
        record.CurrentStep->DrawingData = {drawing};
    }
    board.pu = &record;
    board.SetWriteCount(true);
    if constexpr (V == records::Variant::Problem)
        board.CurrentChosePoint = field[4];
    board.currentGs = field[1];
    try {
        board.GotoStep(-5);
        board.GotoStep(-7);
        board.GotoStep(-3);
    } catch (const records::ConversionError&) {
    }
    for (const std::string* text : {&field[2], &field[3], &field[2]}) {
        try {
            board.DrawOutThings(*text);
        } catch (const records::ConversionError&) {
        }
    }
    board.isPlaying = !field[4].empty();
    board.ShowIndicator(true);
    board.SetBoardType(records::TAliasBoardType::taBTCalc);
    board.ShowIndicator(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::prepareBoardFuzzing();
    if (size < 2)
        return 0;
    const int boardSize = 1 + data[0] % 21;
    const float width = 20.0f + static_cast<float>(data[1]);
    std::vector<std::string> field(6);
    std::size_t current = 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 1 && current + 1 < field.size())
            ++current;
        else
            field[current].push_back(static_cast<char>(data[i]));
    }
    show<records::Variant::Problem>(boardSize, width, field);
    show<records::Variant::Play>(boardSize, width, field);
    return 0;
}
