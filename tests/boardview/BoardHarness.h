#pragma once
// A board core of either variant on fake controls, drawing through a recording canvas that passes every
// call on to a real one, with generated stone pictures and the source tree's artwork.

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "boardview/BoardCore.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/PainterCanvas.h"
#include "records/MoveText.h"
#include "tests/boardview/FakeControls.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QtApplication.h"
#include "tests/support/RecordingCanvas.h"

namespace boardtest {

using boardview::BoardCore;
using records::Variant;
using testsupport::DrawCommand;
using Kind = testsupport::DrawCommand::Kind;

// The core with its inner state open to the tests.
template <Variant V>
class TestBoard : public BoardCore<V> {
public:
    using BoardCore<V>::BoardCore;
    using BoardCore<V>::SelfDraw;
    using BoardCore<V>::InitBoard;
    using BoardCore<V>::PlayStepStr;
    using BoardCore<V>::HandleRulesMessage;
    using BoardCore<V>::AddPosition;
    using BoardCore<V>::GetPositionStr;
    using BoardCore<V>::AddSetupStone;
    using BoardCore<V>::FindMemImage;
    using BoardCore<V>::stepSize;
    using BoardCore<V>::realwidth;
    using BoardCore<V>::oldWidth;
    using BoardCore<V>::CurX;
    using BoardCore<V>::CurY;
    using BoardCore<V>::LastStepX;
    using BoardCore<V>::LastStepY;
    using BoardCore<V>::BackDrawBuffer;
    using BoardCore<V>::qipanBmp;
    using BoardCore<V>::AllImages;
    using BoardCore<V>::AllAreas;
    using BoardCore<V>::OldPuStr;
    using BoardCore<V>::Board_For_Draw;
    using BoardCore<V>::CurrentWritedStr;
    using BoardCore<V>::NewNumericBoard;
    using BoardCore<V>::isshowIndicator;
    using BoardCore<V>::indicatorCount;
    using BoardCore<V>::NowShiftClicked;
    using BoardCore<V>::qiziFilePackage;
    using BoardCore<V>::PutStone;
    using BoardCore<V>::BoardShapeString;
    using BoardCore<V>::selfIndicator;
    using BoardCore<V>::mColor;
    using BoardCore<V>::OutArea;
};

// A disc of the colour on a transparent square.
inline platform::gui::Bitmap stonePicture(QColor colour, int side = 32)
{
    platform::gui::Bitmap picture(side, side);
    QPainter painter(&picture.image());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    return picture;
}

template <Variant V>
struct Harness {
    explicit Harness(float width = 400, float height = 400)
    {
        platform::setProgramFolder(testsupport::assetFolder());
        controls.width = width;
        controls.height = height;
        board = std::make_unique<TestBoard<V>>(controls);
        platform::setProgramFolder("");
        board->setSceneFactory([this](platform::gui::Bitmap& bitmap) -> std::unique_ptr<platform::gui::Canvas> {
            return std::make_unique<testsupport::RecordingCanvas>(log, &bitmap, platform::gui::beginScene(bitmap));
        });
        board->SetQiBuffer(&white, &black);
    }

    void resize(float width, float height)
    {
        controls.width = width;
        controls.height = height;
        board->sizeChanged();
    }

    // The commands drawn into the composed picture by the last redraw.
    std::vector<DrawCommand> lastRedraw() const
    {
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : log) {
            if (c.target != board->composedPicture())
                continue;
            if (c.kind == Kind::Clear)
                out.clear();
            out.push_back(c);
        }
        return out;
    }
    std::vector<DrawCommand> lastRedraw(Kind kind) const { return testsupport::commandsOf(lastRedraw(), kind); }

    FakeControls controls;
    testsupport::DrawLog log;
    platform::gui::Bitmap black = stonePicture(QColor(20, 20, 20));
    platform::gui::Bitmap white = stonePicture(QColor(240, 240, 240));
    std::unique_ptr<TestBoard<V>> board;
};

template <Variant V>
using Record = records::BasicAliasQipu<V>;

// A record parsed from a move text, its cursor on the last move of the main line.
template <Variant V>
std::unique_ptr<Record<V>> recordOf(std::string_view text)
{
    auto record = std::make_unique<Record<V>>();
    record->CurrentStep = record->ParseContent(text);
    record->isOnInit = record->CurrentStep == nullptr;
    return record;
}

// The stone at a point given by two coordinate letters: 0 empty, 1 black, 2 white.
template <Variant V>
int stoneAt(const TestBoard<V>& board, const char* point)
{
    return board.selfBoard->stoneAt(records::CorStrToNum(point[0]) - 1, records::CorStrToNum(point[1]) - 1);
}

// A typed fixture over both variants: a board on fake controls, the messages it sends, the message
// boxes it shows.
template <typename Tag>
class BoardTest : public ::testing::Test {
public:
    static constexpr Variant V = Tag::value;
    // A host button for the move cursor; it outlives the board.
    FakeControl cursor;
    Harness<V> h;
    std::vector<std::string> sent;
    testsupport::MessageRecorder messages;
    TestBoard<V>& board() { return *h.board; }
    void listen()
    {
        board().OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
    }
};

struct VariantNames {
    template <typename T>
    static std::string GetName(int)
    {
        return T::value == Variant::Problem ? "Problem" : "Play";
    }
};

template <Variant V>
using VariantTag = std::integral_constant<Variant, V>;
using BothVariants = ::testing::Types<VariantTag<Variant::Problem>, VariantTag<Variant::Play>>;

inline platform::gui::RectF rectOf(double left, double top, double right, double bottom)
{
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom)};
}

}  // namespace boardtest
