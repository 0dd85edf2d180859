#include "boardview/BoardCore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "boardview/BoardDrawing.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/PainterCanvas.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

using platform::gui::Bitmap;
using platform::gui::Button;
using platform::gui::Canvas;
using platform::gui::Control;
using platform::gui::RectF;
using platform::gui::roundToInt;
using records::TAliasBoardType;

namespace {

records::TSqureBoard emptyGrid(int size)
{
    return records::TSqureBoard(static_cast<std::size_t>(size), records::TSingleLine(static_cast<std::size_t>(size), 0));
}

// Board pictures as read from disk, shared by the views of the thread; a file that changed is read again.
std::shared_ptr<const Bitmap> boardPicture(const std::string& path)
{
    struct Loaded {
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const Bitmap> picture;
    };
    thread_local std::unordered_map<std::string, Loaded> loaded;
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(path, error);
    if (error)
        throw platform::gui::BitmapError("cannot read picture " + path);
    if (auto it = loaded.find(path); it != loaded.end() && it->second.stamp == stamp)
        return it->second.picture;
    auto picture = std::make_shared<const Bitmap>(Bitmap::fromFile(path));
    loaded[path] = {stamp, picture};
    return picture;
}

RectF square(double left, double top, double side)
{
    return RectF::fromSize(static_cast<float>(left), static_cast<float>(top), static_cast<float>(side),
                           static_cast<float>(side));
}

// Restores WriteCount and CountStart however DrawOutThings ends.
class CountGuard {
public:
    CountGuard(bool& writeCount, std::int32_t& countStart)
        : writeCount_(writeCount), countStart_(countStart), keptWriteCount_(writeCount), keptCountStart_(countStart)
    {
    }
    ~CountGuard()
    {
        writeCount_ = keptWriteCount_;
        countStart_ = keptCountStart_;
    }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

private:
    bool& writeCount_;
    std::int32_t& countStart_;
    bool keptWriteCount_;
    std::int32_t keptCountStart_;
};

}  // namespace

template <Variant V>
BoardCore<V>::BoardCore(BoardControls& controls)
    : controls_(controls), sceneFactory_([](Bitmap& bitmap) { return platform::gui::beginScene(bitmap); })
{
    FPrjPath = platform::programFolder();
    realwidth = std::min(controlWidth(), controlHeight());
    oldWidth = roundToInt(realwidth);
    stepSize = realwidth / static_cast<float>(FBoardSize + (FShowCor || !kProblem ? 1 : 0));
    selfBoard = newRulesModel(FBoardSize);
    NewNumericBoard = std::make_unique<records::TNewNumericBoard>(FBoardSize);
    Board_For_Draw = emptyGrid(FBoardSize);
    if constexpr (kProblem) {
        for (BoardLayer layer : {BoardLayer::Graph, BoardLayer::Drawing, BoardLayer::Numeric})
            controls_.layer(layer).setVisible(true);
        this->FNextStepTimer = controls_.createTimer(500, "NextStepTimerTimer");
        this->FNextStepTimer->onTimer = [this] { NextStepTimerTimer(); };
    }
    qipanBmp = std::make_unique<Bitmap>(roundToInt(controlWidth()), roundToInt(controlHeight()));
    if constexpr (!kProblem) {
        this->selfTimer = controls_.createTimer(500, "ClickLockTimer");
        this->selfTimer->onTimer = [this] { ClickLockTimer(); };
    }
    // The stone package and the board picture are kept for the view's life; nothing is drawn from them,
    // so a damaged stone package costs the view nothing.
    const std::string stonePackage = FPrjPath + "data/" + "stone.dat";
    std::error_code missing;
    if (std::filesystem::exists(stonePackage, missing)) {
        try {
            records::LoadPackage(stonePackage, qiziFilePackage);
        } catch (const std::exception&) {
            qiziFilePackage.reset();
            if constexpr (kProblem)
                errors_.raise("Error in Tvgwqboard.create");
        }
    }
    if constexpr (kProblem) {
        try {
            this->chessBoardBMP = boardPicture(FPrjPath + "weiqi/board1.png");
        } catch (const std::exception&) {
            errors_.raise("Error in Tvgwqboard.create");
        }
    }
}

template <Variant V>
BoardCore<V>::~BoardCore()
{
    for (Button* button : hookedButtons_) {
        button->onClick = nullptr;
        button->onMouseDown = nullptr;
        button->onMouseUp = nullptr;
    }
}

template <Variant V>
void BoardCore<V>::sizeChanged()
{
    if (BackDrawBuffer)
        SelfDraw();
}

template <Variant V>
BoardGeometry BoardCore<V>::boardGeometry() const
{
    return BoardGeometry::of(controlWidth(), controlHeight(), FBoardSize, layoutOf(V, FShowCor));
}

template <Variant V>
std::unique_ptr<records::TaliasRealBoard> BoardCore<V>::newRulesModel(int size)
{
    auto model = std::make_unique<records::TaliasRealBoard>(size);
    model->OnMessage = [this](std::string& Msg) { HandleRulesMessage(Msg); };
    return model;
}

template <Variant V>
std::unique_ptr<Canvas> BoardCore<V>::beginScene(Bitmap& bitmap)
{
    return sceneFactory_(bitmap);
}

template <Variant V>
void BoardCore<V>::send(std::string message)
{
    // The host may replace its handler from inside it: the call runs on a copy.
    if (const records::TSendOut handler = OnSendOut)
        handler(message);
}

template <Variant V>
void BoardCore<V>::setRulesModel(int size)
{
    auto model = newRulesModel(size);
    if (rulesCalls_ > 0 && selfBoard)
        retiredRules_.push_back(std::move(selfBoard));
    selfBoard = std::move(model);
}

// ---- properties ----

template <Variant V>
void BoardCore<V>::SetBoardsize(int Value)
{
    // Sizes come from record files and frames: only what the rules model can hold is taken.
    if (Value < 1 || Value > records::kMaxBoardSize)
        return;
    if constexpr (kProblem) {
        std::string marker;
        restoreDeadGroups(true);
        errors_.guard(
            "Error in SetBoardsize ::: ",
            [&] {
                marker = "111";
                Board_For_Draw.clear();
                FBoardSize = Value;
                marker = "222";
                stepSize = realwidth / static_cast<float>(Value + (FShowCor ? 1 : 0));
                marker = "2221";
                if (NewNumericBoard) {
                    marker = "2224";
                    NewNumericBoard->Clear();
                    marker = "22241";
                    NewNumericBoard->Reset(Value);
                } else {
                    marker = "2222";
                    NewNumericBoard = std::make_unique<records::TNewNumericBoard>(Value);
                }
                marker = selfBoard ? "2227" : "2226";
                setRulesModel(Value);
                marker = "2228";
                marker = "333";
                Board_For_Draw = emptyGrid(Value);
                marker = "444";
                const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(Value + (FShowCor ? 1 : 0));
                const double corner = FShowCor ? 9 * cell - cell / 3 : 8 * cell;
                marker = "555";
                if (selfIndicator)
                    selfIndicator->setBounds(square(corner, corner, cell / 1.5));
                indicatorCount = 1;
                marker = "666";
                InitBoard();
                marker = "777";
                SelfDraw();
                marker = "888";
            },
            [&] { return marker; });
    } else {
        for (int i = 1; i <= FBoardSize; ++i) {
            for (const std::string& name : {"Label_" + std::to_string(i) + "_0", "Label_0_" + std::to_string(i)})
                if (Control* label = controls_.findOwnedControl(name))
                    controls_.destroyControl(*label);
        }
        if (Value != FBoardSize) {
            restoreDeadGroups(true);
            Board_For_Draw.clear();
            FBoardSize = Value;
            if (FShowCor)
                createCoordinateLabels();
            stepSize = realwidth / static_cast<float>(Value + 1);
            NewNumericBoard = std::make_unique<records::TNewNumericBoard>(Value);
            setRulesModel(Value);
            Board_For_Draw = emptyGrid(Value);
            const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(Value + 1);
            if (selfIndicator)
                selfIndicator->setBounds(square(9 * cell - cell / 2, 9 * cell - cell / 2, cell / 1.5));
            indicatorCount = 1;
            InitBoard();
            SelfDraw();
        } else if (FShowCor) {
            createCoordinateLabels();
        }
    }
}

template <Variant V>
void BoardCore<V>::setCounter(std::int32_t& counter, int Value, const char* message)
{
    if (Value == counter)
        return;
    counter = Value;
    send(message + std::to_string(Value));
}

template <Variant V>
void BoardCore<V>::SetBlackDead(int Value)
{
    setCounter(FBlackDead, Value, "BLACKD ");
}

template <Variant V>
void BoardCore<V>::SetWhiteDead(int Value)
{
    setCounter(FWhiteDead, Value, "WHITED ");
}

template <Variant V>
void BoardCore<V>::SetWriteCount(bool Value)
{
    if (Value == FWriteCount)
        return;
    FWriteCount = Value;
    if (Value && pu && NewNumericBoard)
        NewNumericBoard->writeToCurrent(pu->GetCurrentStep(), 0);
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::SetShowCor(bool Value)
{
    if (Value == FShowCor)
        return;
    FShowCor = Value;
    SetBoardsize(FBoardSize);
}

template <Variant V>
void BoardCore<V>::SetBoardType(TAliasBoardType Value)
{
    if (Value == FBoardType)
        return;
    const bool leavingCount = FBoardType == TAliasBoardType::taBTCalc;
    if (Value == TAliasBoardType::taBTCalc) {
        OriBoardType = FBoardType;
        SelfDraw();
    }
    FBoardType = Value;
    // Counting over, the dead groups go back on the board and the areas off it.
    if (leavingCount)
        restoreDeadGroups(true);
    if (Value == TAliasBoardType::taBTLocal) {
        isshowIndicator = true;
        SelfDraw();
    } else if (leavingCount) {
        SelfDraw();
    }
    if (FBoardType == TAliasBoardType::taBTCalc)
        return;
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const std::string name = "area_" + std::to_string(row) + "_" + std::to_string(column);
            for (auto& [registered, control] : AllAreas)
                if (registered == name && control)
                    control->setVisible(false);
        }
}

template <Variant V>
void BoardCore<V>::SetQiziType(const std::string& Value)
{
    if (Value.empty())
        throw records::ConversionError("stone style and board picture expected");
    if constexpr (kProblem)
        ApplyStoneStyle(Value[0]);
    FQiziType = Value.substr(0, 1);
    FBoardImgType = static_cast<std::uint8_t>(records::parseDecimal(Value.substr(1, 1)));
    if constexpr (!kProblem)
        InitBoard();
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::SetQiziAndBoardtype(const std::string& Value)
{
    if (Value.empty())
        throw records::ConversionError("stone style and board picture expected");
    FQiziType = Value.substr(0, 1);
    FBoardImgType = static_cast<std::uint8_t>(records::parseDecimal(Value.substr(1, 1)));
    if constexpr (!kProblem) {
        InitBoard();
        SelfDraw();
    }
}

template <Variant V>
void BoardCore<V>::SetQiBuffer(const Bitmap* WB, const Bitmap* BB)
{
    WhiteStoneBuffer = WB;
    BlackStoneBuffer = BB;
}

template <Variant V>
void BoardCore<V>::LoadFromString(const std::string& inStr)
{
    if (!pu || records::trimText(inStr).empty())
        return;
    pu->LoadFromString(inStr);
    GotoStep(-5);
}

template <Variant V>
void BoardCore<V>::SetComment(const std::string& inStr)
{
    if (pu && pu->GetCurrentStep())
        pu->AddCurrentComment(inStr);
}

template <Variant V>
void BoardCore<V>::refreshBoard()
{
    InitBoard();
    SelfDraw();
}

// ---- background ----

template <Variant V>
std::string BoardCore<V>::backgroundKey() const
{
    return std::to_string(roundToInt(controlWidth())) + "x" + std::to_string(roundToInt(controlHeight())) + "/" +
           std::to_string(FBoardSize) + "/" + (FShowCor ? "c" : "n") + "/" + std::to_string(FBoardImgType) + "/" +
           FPrjPath;
}

template <Variant V>
void BoardCore<V>::InitBoard()
{
    errors_.guard("Error in InitBoard", [&] {
        paintedBackground_.clear();
        const int width = roundToInt(controlWidth());
        const int height = roundToInt(controlHeight());
        if (!qipanBmp)
            qipanBmp = std::make_unique<Bitmap>(width, height);
        else if (qipanBmp->width() != width || qipanBmp->height() != height)
            qipanBmp->setSize(width, height);
        const std::string path = FPrjPath + "weiqi/board" + std::to_string(FBoardImgType) + ".png";
        boardPicture_ = boardPicture(path);
        const BoardGeometry g = BoardGeometry::of(controlWidth(), controlHeight(), FBoardSize, layoutOf(V, FShowCor));
        realwidth = static_cast<float>(g.side);
        stepSize = static_cast<float>(g.cell);
        {
            auto canvas = beginScene(*qipanBmp);
            canvas->clear();
            paintBackground(*canvas, *boardPicture_, controlWidth(), controlHeight(), g, kProblem && FShowCor);
        }
        paintedBackground_ = backgroundKey();
    });
}

// ---- the redraw ----

template <Variant V>
RectF BoardCore<V>::stoneRect(int row, int column) const
{
    const BoardGeometry g = boardGeometry();
    const double cell = g.cell;
    if (g.layout == GridLayout::Margin) {
        const double left = cell * (column + 1) - cell / 2;
        const double top = cell * (row + 1) - cell / 2;
        if constexpr (kProblem)
            return RectF{static_cast<float>(platform::gui::roundHalfEven(left)),
                         static_cast<float>(platform::gui::roundHalfEven(top)),
                         static_cast<float>(platform::gui::roundHalfEven(left + cell)),
                         static_cast<float>(platform::gui::roundHalfEven(top + cell))};
        return RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + cell),
                     static_cast<float>(top + cell)};
    }
    return RectF{static_cast<float>(platform::gui::roundHalfEven(column * cell)),
                 static_cast<float>(platform::gui::roundHalfEven(row * cell)),
                 static_cast<float>(platform::gui::roundHalfEven((column + 1) * cell)),
                 static_cast<float>(platform::gui::roundHalfEven((row + 1) * cell))};
}

template <Variant V>
void BoardCore<V>::drawStone(Canvas& canvas, int stone, const RectF& rect)
{
    const Bitmap* picture = stone == 1 ? BlackStoneBuffer : WhiteStoneBuffer;
    if (!picture)
        throw std::logic_error("no stone picture");
    canvas.DrawBitmap(*picture, {0, 0, static_cast<float>(picture->width()), static_cast<float>(picture->height())},
                      rect, 1);
}

template <Variant V>
void BoardCore<V>::drawAreas(Canvas& canvas)
{
    const BoardGeometry g = boardGeometry();
    const double cell = g.cell;
    tmpSqure = emptyGrid(FBoardSize);
    int blackArea = 0;
    int whiteArea = 0;
    selfBoard->OutAreaBoard(tmpSqure, blackArea, whiteArea);
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const int value = tmpSqure[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            Argb mark = 0;
            switch (value) {
            case 10:
                mark = colours::kBlack;
                break;
            case 20:
                mark = colours::kWhite;
                break;
            case 70:
            case 80:
            case 90:
                drawStone(canvas, 1, stoneRect(row, column));
                mark = value == 70 ? colours::kBlack : value == 80 ? colours::kWhite : colours::kRed;
                break;
            case 130:
            case 140:
            case 150:
                drawStone(canvas, 2, stoneRect(row, column));
                mark = value == 130 ? colours::kBlack : value == 140 ? colours::kWhite : colours::kRed;
                break;
            default:
                continue;
            }
            const double px = g.point(column + 1);
            const double py = g.point(row + 1);
            canvas.fill = {platform::gui::FillKind::Solid, mark, nullptr};
            canvas.FillRect(RectF{static_cast<float>(px - cell / 4), static_cast<float>(py - cell / 4),
                                  static_cast<float>(px + cell / 4), static_cast<float>(py + cell / 4)},
                            0.8f);
        }
    tmpSqure.clear();
}

template <Variant V>
bool BoardCore<V>::SelfDraw(const FrameImage* frame)
{
    const bool drawn = errors_.guard("Error in TvgWQBoard.SelfDraw", [&] {
        const int width = roundToInt(controlWidth());
        const int height = roundToInt(controlHeight());
        if (!BackDrawBuffer)
            BackDrawBuffer = std::make_unique<Bitmap>(width, height);
        else if (BackDrawBuffer->width() != width || BackDrawBuffer->height() != height)
            BackDrawBuffer->setSize(width, height);
        if (paintedBackground_ != backgroundKey())
            InitBoard();

        auto canvas = beginScene(*BackDrawBuffer);
        canvas->clear();
        canvas->DrawBitmap(*qipanBmp, {0, 0, static_cast<float>(qipanBmp->width()), static_cast<float>(qipanBmp->height())},
                           {0, 0, controlWidth(), controlHeight()}, 1);

        for (int row = 0; row < FBoardSize; ++row)
            for (int column = 0; column < FBoardSize; ++column) {
                const int stone = selfBoard->stoneAt(column, row);
                if (stone == 1 || stone == 2)
                    drawStone(*canvas, stone, stoneRect(row, column));
            }

        // The play board shows the areas all through counting; either board shows them while
        // DrawOutArea asks for them.
        if (OutArea || (!kProblem && FBoardType == TAliasBoardType::taBTCalc))
            drawAreas(*canvas);

        if (frame) {
            DrawOutDSImage(*canvas, frame->tool);
            DrawOutPointsToImage(*canvas, frame->drawings);
            DrawOutGraphImage(*canvas, frame->marks);
        }

        if (pu) {
            if constexpr (kProblem) {
                if (isPlaying) {
                    DrawPlayingGraph(*canvas);
                    for (BoardLayer layer : {BoardLayer::Graph, BoardLayer::Drawing}) {
                        controls_.layer(layer).bringToFront();
                        controls_.layer(layer).repaint();
                    }
                } else {
                    DrawGraph(*canvas, pu->GetCurrentGraph());
                    Control& graphLayer = controls_.layer(BoardLayer::Graph);
                    graphLayer.bringToFront();
                    graphLayer.setVisible(true);
                    graphLayer.repaint();
                    DrawNodeDrawings(*canvas);
                    controls_.layer(BoardLayer::Drawing).bringToFront();
                    controls_.layer(BoardLayer::Drawing).repaint();
                }
            } else {
                if (isPlaying) {
                    DrawPlayingGraph(*canvas);
                } else {
                    DrawVariationLetters(*canvas);
                    DrawGraph(*canvas, pu->GetCurrentGraph());
                    DrawNodeDrawings(*canvas);
                }
            }
            if (!isPlaying && NowIsDrawing && DrawingType != records::TDrawingType::tdNothing)
                DrawPendingDrawing(*canvas);
        }

        if (FWriteCount)
            DrawMoveNumbers(*canvas);
        else if (NewNumericBoard)
            NewNumericBoard->Clear();
        canvas.reset();
        controls_.repaintBoard();
    });
    SetCurrentActive();
    return drawn;
}

template <Variant V>
MarkLook BoardCore<V>::markLook() const
{
    MarkLook look;
    look.letterSize = kProblem ? static_cast<float>(boardGeometry().cell) : controlWidth() / 800 * 30;
    look.letterBackdrop = !kProblem;
    return look;
}

template <Variant V>
void BoardCore<V>::DrawGraph(Canvas& canvas, const std::string& marks)
{
    errors_.guard("Error in DrawGraph", [&] {
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        if constexpr (kProblem) {
            for (Control* label : this->AllChosenPoint) {
                label->setVisible(false);
                controls_.destroyControl(*label);
            }
            this->AllChosenPoint.clear();
            const std::string& chosen = this->CurrentChosePoint;
            for (std::size_t i = 0; i + 2 <= chosen.size(); i += 2) {
                const int x = records::CorStrToNum(chosen[i]);
                const int y = records::CorStrToNum(chosen[i + 1]);
                if (!g.onBoard(x, y))
                    continue;
                Control& label = controls_.createLabel(BoardLayer::Graph, "chosenLayout");
                label.setBounds(g.layout == GridLayout::Margin ? square(cell * x - cell / 2, cell * y - cell / 2, cell)
                                                                : square(cell * (x - 1), cell * (y - 1), cell));
                label.setVisible(true);
                this->AllChosenPoint.push_back(&label);
            }
        }
        drawMarks(canvas, g, marks, [this](int column, int row) { return selfBoard->stoneAt(column - 1, row - 1); },
                  markLook());
    });
}

template <Variant V>
void BoardCore<V>::DrawPlayingGraph(Canvas& canvas)
{
    DrawGraph(canvas, std::string(records::trimText(currentGs)));
}

template <Variant V>
void BoardCore<V>::DrawMoveNumbers(Canvas& canvas)
{
    if (!FWriteCount || !NewNumericBoard)
        return;
    const BoardGeometry g = boardGeometry();
    NumberLook look;
    if constexpr (kProblem) {
        const auto cell = static_cast<float>(g.cell);
        look.boxCells = 0.9f;
        look.sizes[0] = 0.8f * cell;
        look.sizes[1] = 0.7f * cell;
        look.sizes[2] = 0.6f * cell;
        look.onBlack = 0xFFFF3333;
        look.onWhite = colours::kBlack;
        look.family = "Tahoma";
        look.bold = true;
    } else {
        const float scale = controlWidth() / 800 * (19.0f / static_cast<float>(FBoardSize));
        look.boxCells = 0.7f;
        look.sizes[0] = scale * 22;
        look.sizes[1] = scale * 20;
        look.sizes[2] = scale * 18;
        look.onBlack = colours::kWhite;
        look.onWhite = colours::kBlack;
    }
    drawMoveNumbers(canvas, g, NewNumericBoard->Board,
                    [this](int column, int row) { return selfBoard->stoneAt(column - 1, row - 1); }, CountStart, look);
}

template <Variant V>
void BoardCore<V>::DrawNodeDrawings(Canvas& canvas)
{
    if (!pu)
        return;
    if (const Node* node = pu->GetCurrentStep())
        drawDrawings(canvas, node->DrawingData, node->DrawingSelected(), colours::kBlack, controlWidth());
    else
        drawDrawings(canvas, pu->InitDrawing(), pu->InitStep()->DrawingSelected(), colours::kBlue, controlWidth());
}

template <Variant V>
void BoardCore<V>::DrawVariationLetters(Canvas& canvas)
{
    CurrentWritedStr.clear();
    const Node* node = pu ? pu->GetCurrentStep() : nullptr;
    if (!node || !node->SubSteps() || !node->SubSteps()->CurrentSub())
        return;
    const BoardGeometry g = boardGeometry();
    const auto lettered = [&](const std::string& point) {
        for (std::size_t i = 0; i + 2 <= CurrentWritedStr.size(); i += 2)
            if (CurrentWritedStr.compare(i, 2, point) == 0)
                return true;
        return false;
    };
    // Passes and markers of a variation are not board points: they get no letter.
    const auto write = [&](const Node& move, char letter) {
        if (!g.onBoard(move.x, move.y))
            return false;
        canvas.fill = {platform::gui::FillKind::Solid, colours::kBlue, nullptr};
        canvas.font.family = "Times New Roman";
        canvas.font.bold = true;
        canvas.font.size = controlWidth() / 800 * 30;
        canvas.FillText(cellBox(g, move.x, move.y), std::string(1, letter), false, 1,
                        platform::gui::TextAlign::Center, platform::gui::TextAlign::Trailing);
        CurrentWritedStr += records::CorNumToStr(move.x) + records::CorNumToStr(move.y);
        return true;
    };
    int letter = 0;
    if (const Node* next = node->nextNode()) {
        write(*next, 'A');
        letter = 1;
    }
    for (const auto* line = node->SubSteps()->leftmost(); line && letter < 26; line = line->Right()) {
        const Node* head = line->HeadNode();
        if (!head || lettered(records::CorNumToStr(head->x) + records::CorNumToStr(head->y)))
            continue;
        if (write(*head, static_cast<char>('A' + letter)))
            ++letter;
    }
}

template <Variant V>
void BoardCore<V>::DrawPendingDrawing(Canvas& canvas)
{
    canvas.stroke = {colours::kBlue, 1};
    canvas.fill = {platform::gui::FillKind::Solid, colours::kBlue, nullptr};
    const float width = controlWidth();
    const auto place = [width](records::TRealPoint p) {
        return platform::gui::PointF{static_cast<float>(platform::gui::roundHalfEven(p.x * width)),
                                     static_cast<float>(platform::gui::roundHalfEven(p.y * width))};
    };
    const platform::gui::PointF a = place(MouseDownPos);
    const platform::gui::PointF b = place(MouseRealPos);
    const RectF between{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    switch (DrawingType) {
    case records::TDrawingType::tdLine:
        canvas.DrawLine(a, b, 0.8f);
        break;
    case records::TDrawingType::tdCircle:
        canvas.DrawEllipse(between, 0.8f);
        break;
    case records::TDrawingType::tdRectangle:
        canvas.DrawRect(between, 0.8f);
        break;
    case records::TDrawingType::tdFree:
        if (!FSegment.empty())
            canvas.DrawPath(freeHandPath(FSegment, width, true), 0.8f);
        break;
    case records::TDrawingType::tdNothing:
        break;
    }
}

template <Variant V>
void BoardCore<V>::ApplyStoneStyle(char style)
{
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const std::string place = std::to_string(row) + "_" + std::to_string(column);
            const int stone = selfBoard->stoneAt(column, row);
            if (stone == 1) {
                if (Control* control = controls_.findOwnedControl("blackstone_" + place))
                    control->setStyleLookup(style == '1' ? "blackstone" : "blackstone1");
            } else if (stone == 2) {
                if (Control* control = controls_.findChildControl("whitestone_" + place))
                    control->setStyleLookup(style == '1' ? "whitestone" : "whitestone1");
            }
        }
}

// ---- coordinate labels of the play variant ----

template <Variant V>
void BoardCore<V>::createCoordinateLabels()
{
    for (int k = 1; k <= FBoardSize; ++k) {
        // Labels reach over the first line's edge; the pointer there is the board's.
        Control& column = controls_.createOwnedButton(records::CorNumToStr(k));
        column.setHitTest(false);
        SetLabel(column, k, false, 0);
        column.setName("label_" + std::to_string(k) + "_0");
        Control& row = controls_.createOwnedButton(std::to_string(k));
        row.setHitTest(false);
        SetLabel(row, 0, true, k);
        row.setName("label_0_" + std::to_string(k));
    }
}

template <Variant V>
void BoardCore<V>::SetLabel(Control& component, int i, bool flag, int j)
{
    errors_.guard("Error in SetLabel", [&] {
        const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(FBoardSize + 1);
        const double d = cell / 3;
        RectF bounds = component.bounds();
        if (i == 0) {
            bounds.left = -2;
            bounds.top = static_cast<float>(cell * j - d);
        } else if (j == 0) {
            bounds.left = static_cast<float>(cell * i - d);
            bounds.top = -2;
        }
        bounds.right = bounds.left + static_cast<float>(cell - d);
        bounds.bottom = bounds.top + static_cast<float>(cell - d);
        component.setBounds(bounds);
        if (Control* text = component.findStyleResource("showText"))
            text->setText(flag ? std::to_string(j) : records::CorNumToStr(i));
    });
}

// ---- host buttons ----

template <Variant V>
void BoardCore<V>::adopt(Button& button)
{
    controls_.adoptHostButton(button, [this, gone = &button] {
        if (selfIndicator == gone)
            selfIndicator = nullptr;
        if (selfActiveIndicator == gone)
            selfActiveIndicator = nullptr;
        if constexpr (kProblem)
            if (this->selfActiveIndicator1 == gone)
                this->selfActiveIndicator1 = nullptr;
        std::erase(hookedButtons_, gone);
    });
}

template <Variant V>
void BoardCore<V>::bindCursorHooks(Button& button, bool clickOnly)
{
    if constexpr (kProblem)
        button.onClick = [this] { IndicatorClick(); };
    else
        button.onClick = [this] { ClickAtCursor(); };
    if (!clickOnly) {
        button.onMouseUp = [this](platform::gui::MouseButton b, platform::gui::ShiftStates s, platform::gui::PointF p) {
            IndicatorMouseUp(b, s, p);
        };
        button.onMouseDown = [this](platform::gui::MouseButton b, platform::gui::ShiftStates s, platform::gui::PointF p) {
            IndicatorMouseDown(b, s, p);
        };
    }
    if (std::find(hookedButtons_.begin(), hookedButtons_.end(), &button) == hookedButtons_.end())
        hookedButtons_.push_back(&button);
}

template <Variant V>
void BoardCore<V>::SetIndicator(Button* theIndi, int i, int j)
{
    errors_.guard("Error in SetIndicator", [&] {
        selfIndicator = theIndi;
        if (!theIndi)
            return;
        adopt(*theIndi);
        if (!theIndi->onClick)
            bindCursorHooks(*theIndi, false);
        const int x = CurX != -1 && CurY != -1 ? CurX : i;
        const int y = CurX != -1 && CurY != -1 ? CurY : j;
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        if constexpr (kProblem) {
            if (g.layout == GridLayout::Margin)
                theIndi->setBounds(square(cell * x - cell / 3, cell * y - cell / 3, cell / 1.5));
            else
                theIndi->setBounds(square(cell * (x - 1), cell * (y - 1), cell / 1.5));
        } else {
            theIndi->setBounds(square(cell * x - cell / 2, cell * y - cell / 2, cell / 1.5));
        }
        indicatorCount = 1;
    });
}

template <Variant V>
void BoardCore<V>::SetIndicator_EX(Button* theIndi, int i, int j)
    requires(V == Variant::Problem)
{
    selfIndicator = theIndi;
    if (!theIndi)
        return;
    adopt(*theIndi);
    if (!theIndi->onClick)
        bindCursorHooks(*theIndi, true);
    const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(FBoardSize + 1);
    theIndi->setBounds(square(cell * i - cell / 3, cell * j - cell / 3, cell / 1.5));
    indicatorCount = 1;
}

template <Variant V>
void BoardCore<V>::SetActiveIndicator(Button* theIndi, int i, int j)
{
    errors_.guard("Error in SetActiveIndicator", [&] {
        selfActiveIndicator = theIndi;
        if (!theIndi)
            return;
        adopt(*theIndi);
        // The marker sits on a stone; clicks on that point belong to the board.
        theIndi->setHitTest(false);
        const int x = isPlaying ? LastStepX : i;
        const int y = isPlaying ? LastStepY : j;
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        if (g.layout == GridLayout::Margin)
            theIndi->setBounds(square(cell * x - cell / 2, cell * y - cell / 2, cell / 3));
        else
            theIndi->setBounds(square(cell * (x - 1), cell * (y - 1), cell / 3));
        theIndi->setVisible(false);
    });
}

template <Variant V>
void BoardCore<V>::SetActiveIndicator1(Button* theIndi, int i, int j)
    requires(V == Variant::Problem)
{
    if constexpr (kProblem) {
        errors_.guard("Error in SetActiveIndicator", [&] {
            this->selfActiveIndicator1 = theIndi;
            if (!theIndi)
                return;
            adopt(*theIndi);
            theIndi->setHitTest(false);
            const BoardGeometry g = boardGeometry();
            const double cell = g.cell;
            if (g.layout == GridLayout::Margin)
                theIndi->setBounds(RectF::fromSize(static_cast<float>(cell * i - cell / 3),
                                                   static_cast<float>(cell * j - 8 * cell / 21),
                                                   static_cast<float>(2 * cell / 3), static_cast<float>(2 * cell / 3)));
            else
                theIndi->setBounds(RectF::fromSize(static_cast<float>(cell * (i - 1) - cell / 3),
                                                   static_cast<float>(cell * (j - 1) - 8 * cell / 21),
                                                   static_cast<float>(2 * cell / 3), static_cast<float>(2 * cell / 3)));
            theIndi->setVisible(false);
        });
    }
}

template <Variant V>
void BoardCore<V>::SetCurrentActive()
{
    errors_.guard("Error in SetCurrentActive", [&] {
        const Node* node = pu ? pu->GetCurrentStep() : nullptr;
        Button* marker = selfActiveIndicator;
        if (!node) {
            if (marker)
                marker->setVisible(false);
            if constexpr (kProblem)
                if (this->selfActiveIndicator1)
                    this->selfActiveIndicator1->setVisible(false);
            return;
        }
        // A view without a last-move marker has nothing to place.
        if (!marker)
            return;
        const int x = isPlaying ? LastStepX : node->x;
        const int y = isPlaying ? LastStepY : node->y;
        const BoardGeometry g = boardGeometry();
        // A pass or a marker move has no point to mark.
        if (!g.onBoard(x, y)) {
            marker->setVisible(false);
            return;
        }
        const double cell = g.cell;
        double left = 0;
        double top = 0;
        if constexpr (kProblem) {
            if (g.layout == GridLayout::Margin) {
                left = cell * x - cell / 3;
                top = cell * y - 8 * cell / 21;
            } else {
                left = cell * (x - 1) - cell / 3 + cell / 2;
                top = cell * (y - 1) - 8 * cell / 21 + cell / 2;
            }
        } else {
            left = cell * x - cell / 2;
            top = cell * y - cell / 2;
        }
        marker->setBounds(square(left, top, cell / 3));
        marker->setVisible(true);
        marker->bringToFront();
        marker->setVisible(isshowIndicator);
    });
}

template <Variant V>
void BoardCore<V>::ShowIndicator(bool ins)
{
    isshowIndicator = ins;
    SelfDraw();
}

// ---- positions ----

template <Variant V>
void BoardCore<V>::DrawOutThings(const std::string& Ps)
{
    std::string s = records::RemoveAllTags(Ps);
    const std::size_t brace = s.find('{');
    const auto opensNumberedMoves = [&](std::size_t at) {
        return at != std::string::npos && at > 0 && s[at - 1] == ';' && at + 1 < s.size() &&
               (s[at + 1] == 'B' || s[at + 1] == 'W');
    };
    // A brace inside a step item is not the start of numbered moves.
    if (opensNumberedMoves(brace) && brace % 6 != 0)
        return;
    CountGuard restore(FWriteCount, CountStart);

    if (s.empty() && !OldPuStr.empty()) {
        restoreDeadGroups(true);
        selfBoard->CopyBoardOut(Board_For_Draw);
        selfBoard->clear();
        NewNumericBoard->Clear();
        SelfDraw();
        OldPuStr.clear();
    }

    std::string numbered;
    const std::size_t close = s.find('}');
    if (brace != std::string::npos && close != std::string::npos && close > brace)
        numbered = s.substr(brace + 1, close - brace - 1);
    int counter = 0;
    if (brace != std::string::npos && (brace == 0 || opensNumberedMoves(brace))) {
        counter = brace == 0 ? 0 : static_cast<int>(brace) + 1;
        s.erase(brace, 1);
        // The numbered part ends at its own closing brace.
        if (const std::size_t end = s.find('}', brace); end != std::string::npos)
            s.erase(end, 1);
    }

    if (s != OldPuStr) {
        restoreDeadGroups(true);
        selfBoard->CopyBoardOut(Board_For_Draw);
        NewNumericBoard->Clear();
        bool complete = true;
        const auto play = [&](std::string_view text) {
            records::StepItemCutter cutter(text);
            for (std::string_view item = cutter.next(); !item.empty(); item = cutter.next()) {
                ++counter;
                PlayStepStr(item);
            }
        };
        if (FindMemImage(s)) {
        } else if (!OldPuStr.empty() && s.starts_with(OldPuStr)) {
            try {
                play(std::string_view(s).substr(OldPuStr.size()));
            } catch (const std::exception&) {
                complete = false;
                errors_.raise("error form the putstep on i is :" + std::to_string(counter));
            }
        } else {
            selfBoard->clear();
            play(s);
        }
        OldPuStr = s;
        if (complete)
            StoreMemImage(s);
        if (!numbered.empty()) {
            FWriteCount = true;
            NewNumericBoard->writeOnlyString(numbered);
            CountStart = 0;
        }
        SelfDraw();
        return;
    }

    if (BackDrawBuffer) {
        auto canvas = beginScene(*BackDrawBuffer);
        DrawPlayingGraph(*canvas);
    }
    controls_.repaintBoard();
    controls_.layer(BoardLayer::Graph).bringToFront();
    controls_.layer(BoardLayer::Drawing).bringToFront();
}

template <Variant V>
TMemImageNode* BoardCore<V>::FindMemImage(const std::string& text)
{
    records::TSqureBoard grid;
    for (auto& entry : AllImages) {
        if (entry->makeNode(text, FBoardSize, grid)) {
            selfBoard->CopyBoardIn(grid);
            return entry.get();
        }
    }
    return nullptr;
}

template <Variant V>
void BoardCore<V>::StoreMemImage(const std::string& text)
{
    if (!AllImages.empty())
        return;
    records::TSqureBoard grid;
    selfBoard->CopyBoardOut(grid);
    auto entry = std::make_unique<TMemImageNode>();
    entry->makeNode(text, FBoardSize, grid);
    AllImages.push_back(std::move(entry));
}

template class BoardCore<Variant::Problem>;
template class BoardCore<Variant::Play>;

}  // namespace boardview
