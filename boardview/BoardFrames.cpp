// The board's side of board frames (BoardFrame.h): a frame made of what the board shows, and a frame
// read, checked whole, and only then shown.

#include <algorithm>
#include <string>

#include "boardview/BoardCore.h"
#include "records/MoveText.h"

namespace boardview {

using platform::gui::Canvas;
using platform::gui::PointF;
using platform::gui::RectF;
using records::TDrawingType;

// ---- writing ----

template <Variant V>
bool BoardCore<V>::writeBoardToImage(TSelfDefinedData& theImage) const
{
    // The stones come out as a plain grid; PackBoardImage refuses sizes outside 2 to 19, which
    // decides whether the board gets a frame at all.
    records::TSqureBoard grid;
    selfBoard->CopyBoardOut(grid);
    return PackBoardImage(grid, theImage);
}

template <Variant V>
FrameTool BoardCore<V>::frameTool() const
{
    // Line, circle and rectangle tools carry the press point and the current pointer. A free-hand
    // tool carries FSegment plus the pointer as its last point. With an empty FSegment the tool
    // stays tdNothing, so writeToolSection writes an empty section.
    FrameTool tool;
    switch (DrawingType) {
    case TDrawingType::tdLine:
    case TDrawingType::tdCircle:
    case TDrawingType::tdRectangle:
        tool.kind = DrawingType;
        tool.points = {MouseDownPos, MouseRealPos};
        break;
    case TDrawingType::tdFree:
        if (!FSegment.empty()) {
            tool.kind = DrawingType;
            tool.points = FSegment;
            tool.points.push_back(MouseRealPos);
        }
        break;
    case TDrawingType::tdNothing:
        break;
    }
    return tool;
}

template <Variant V>
std::vector<FrameMark> BoardCore<V>::frameMarks() const
{
    // Marks come from the current move's GraphStr, or from the initial step's when there is no
    // current move. The text is read as three-character items, and the loop bound skips a shorter
    // tail.
    std::vector<FrameMark> marks;
    const Node* node = pu->GetCurrentStep();
    const auto onBoard = [this](int column, int row) {
        return column >= 1 && row >= 1 && column <= FBoardSize && row <= FBoardSize;
    };
    // Marks the reader could not name (off the board, unknown codes) are left out.
    const std::string& text = node ? node->GraphStr : pu->InitStep()->GraphStr;
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3) {
        const char code = text[i];
        const int column = records::CorStrToNum(text[i + 1]);
        const int row = records::CorStrToNum(text[i + 2]);
        if (!onBoard(column, row))
            continue;
        // Shape digits carry 16 times the stone value selfBoard reports in their high bits, so '1'
        // on a stone of value 2 becomes 33. Lowercase letters keep their character code, and
        // anything else, uppercase included, is dropped.
        std::uint8_t written = 0;
        if (code >= '0' && code <= '9')
            written = static_cast<std::uint8_t>(code - '0' + 16 * selfBoard->stoneAt(column - 1, row - 1));
        else if (code >= 'a' && code <= 'z')
            written = static_cast<std::uint8_t>(code);
        else
            continue;
        marks.push_back({written, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)});
    }
    // The letters of the next moves, as the board draws them: the next move takes A even when it is a
    // pass (which shows no letter), then B, C, ... go to the variations' first moves as far as Z; a pass
    // or a point already lettered gets none and does not use a letter up.
    if (!node || !node->SubSteps() || !node->SubSteps()->leftmost())
        return marks;
    // lettered searches only the uppercase letters added from here on, so a GraphStr mark on the
    // same point does not block a letter.
    const std::size_t firstLetter = marks.size();
    const auto lettered = [&](const Node& move) {
        return std::any_of(marks.begin() + static_cast<std::ptrdiff_t>(firstLetter), marks.end(),
                           [&](const FrameMark& mark) { return mark.column == move.x && mark.row == move.y; });
    };
    char letter = 'A';
    if (const Node* next = node->nextNode()) {
        if (onBoard(next->x, next->y))
            marks.push_back({static_cast<std::uint8_t>(letter), next->x, next->y});
        // The letter advances even when the next move is off the board, so a pass uses up A.
        ++letter;
    }
    // Variation heads take letters in order from the leftmost and stop after Z; a head off the
    // board or on an already lettered point is skipped and takes no letter.
    for (const auto* line = node->SubSteps()->leftmost(); line && letter <= 'Z'; line = line->Right()) {
        const Node* head = line->HeadNode();
        if (!head || !onBoard(head->x, head->y) || lettered(*head))
            continue;
        marks.push_back({static_cast<std::uint8_t>(letter++), head->x, head->y});
    }
    return marks;
}

template <Variant V>
std::optional<FrameNumbers> BoardCore<V>::frameNumbers() const
{
    // There is no numbers section unless move numbers are being shown and a numeric board exists.
    if (!FWriteCount || !NewNumericBoard)
        return std::nullopt;
    FrameNumbers numbers;
    numbers.countStart = CountStart;
    numbers.lastNumber = NewNumericBoard->lastNumber;
    const records::TSqureInt& grid = NewNumericBoard->Board;
    // Entries go out column by column with the rows inside. Rows too short for the column are
    // skipped, and only positive numbers are written.
    for (std::size_t column = 0; column < grid.size(); ++column)
        for (std::size_t row = 0; row < grid.size(); ++row)
            if (column < grid[row].size() && grid[row][column] > 0)
                numbers.entries.push_back({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column),
                                           std::min(grid[row][column], kMaxFrameNumber)});
    return numbers;
}

template <Variant V>
void BoardCore<V>::writeDSToImage(platform::Stream& OutStream) const
{
    // Each of these helpers builds the frame data for one section and writes it through
    // BoardFrame's section writer.
    writeToolSection(OutStream, frameTool());
}

template <Variant V>
void BoardCore<V>::writePointsToImage(platform::Stream& OutStream) const
{
    const Node* node = pu->GetCurrentStep();
    // Drawings of the current move, or the initial drawings when there is none, the same choice
    // frameMarks makes.
    writeDrawingsSection(OutStream, node ? node->DrawingData : pu->InitDrawing());
}

template <Variant V>
void BoardCore<V>::writeGraphToImage(platform::Stream& OutStream) const
{
    writeMarksSection(OutStream, frameMarks());
}

template <Variant V>
void BoardCore<V>::writeCountNumToImage(platform::Stream& OutStream) const
{
    const std::optional<FrameNumbers> numbers = frameNumbers();
    writeNumbersSection(OutStream, numbers ? &*numbers : nullptr);
}

template <Variant V>
bool BoardCore<V>::WriteFrameImageToStream(std::uint32_t TimeStamp, platform::Stream& OutStream,
                                           std::int64_t& IndexStorage)
{
    // Returns false before anything is written when there is no board, no move tree or no image
    // for the board's size, so the stream is untouched.
    if (!selfBoard || !pu)
        return false;
    TSelfDefinedData image{};
    // A board of more than 19 lines has no frame.
    if (!writeBoardToImage(image))
        return false;
    const std::int64_t start = OutStream.position();
    const Node* node = pu->GetCurrentStep();
    // The same 101-byte header as writeFrame: the stamp little-endian in bytes 0 to 3, the image
    // in 4 to 98, and the current move's column and row in 99 and 100 (255, 255 without a move).
    std::uint8_t head[kFrameHeaderBytes];
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<std::uint8_t>(TimeStamp >> (8 * i));
    std::copy(image.begin(), image.end(), head + 4);
    head[99] = node ? node->x : 255;
    head[100] = node ? node->y : 255;
    OutStream.writeExact(head, sizeof head);
    // The sections go in the order readFrameBody expects.
    writeDSToImage(OutStream);
    writePointsToImage(OutStream);
    writeGraphToImage(OutStream);
    writeCountNumToImage(OutStream);
    // IndexStorage receives the start position only after the whole frame has been written.
    IndexStorage = start;
    return true;
}

// ---- reading ----

template <Variant V>
void BoardCore<V>::refuseFrame(platform::Stream& inStream, std::int64_t start)
{
    // Puts the stream back at the frame's start, so a refused frame leaves the position where the
    // caller had it.
    inStream.seek(start);
    errors_.raise("Error in ReadFrameImageFromStream");
}

template <Variant V>
bool BoardCore<V>::ReadFrameImageFromStream(platform::Stream& inStream)
{
    if (!selfBoard)
        return false;
    // The stream must stand just after the time stamp; start is where every failure puts it back.
    const std::int64_t start = inStream.position();
    FrameImage frame;
    try {
        frame = readFrameBody(inStream);
    } catch (const FrameFormatError&) {
        refuseFrame(inStream, start);
        return false;
    } catch (const platform::StreamError&) {
        inStream.seek(start);
        throw;
    }
    // Nothing on the board changes until the whole frame has parsed. UnpackBoardImage cannot
    // return 0 here, because readFrameBody already refused an image of no size.
    records::TSqureBoard grid;
    const int size = UnpackBoardImage(frame.board, grid);
    // The problem board keeps its size: it shows only frames of that size.
    if (kProblem && size != FBoardSize) {
        refuseFrame(inStream, start);
        return false;
    }
    // cancelReply and restoreDeadGroups run before the size or the stones change.
    cancelReply();
    restoreDeadGroups(true);
    if (size != FBoardSize) {
        // SetBoardsize may leave the size unchanged, so FBoardSize is compared again below.
        SetBoardsize(size);
        if (pu)
            pu->BoardSize = size;
    }
    // A host that changed the size from a message keeps its own: the frame's grid is not put on it.
    if (FBoardSize != size) {
        refuseFrame(inStream, start);
        return false;
    }
    // Stones go in only once the board's size matches the frame's grid.
    selfBoard->CopyBoardIn(grid);
    // Numbers are loaded before SelfDraw so the drawing shows them.
    DrawOutCountNumImage(frame.numbers);
    const bool shown = SelfDraw(&frame);
    // The Numeric layer comes to the front only for frames that carry numbered points.
    if (frame.numbers && !frame.numbers->entries.empty())
        controls_.layer(BoardLayer::Numeric).bringToFront();
    // The error is cleared only when SelfDraw reports the frame shown.
    if (shown)
        errors_.cleared("Error in ReadFrameImageFromStream");
    return shown;
}

template <Variant V>
void BoardCore<V>::DrawOutCountNumImage(const std::optional<FrameNumbers>& numbers)
{
    // A frame without numbered points leaves the board's numbers and FWriteCount as they were.
    if (!numbers || numbers->entries.empty() || !NewNumericBoard)
        return;
    NewNumericBoard->Clear();
    NewNumericBoard->lastNumber = numbers->lastNumber;
    records::TSqureInt& grid = NewNumericBoard->Board;
    // Entries that fall outside the numeric grid are skipped.
    for (const FrameNumber& entry : numbers->entries)
        if (entry.row < grid.size() && entry.column < grid[entry.row].size())
            grid[entry.row][entry.column] = entry.number;
    // The frame's own count start is not taken: the board's stays in effect.
    FWriteCount = true;
}

template <Variant V>
void BoardCore<V>::DrawOutDSImage(Canvas& canvas, const FrameTool& tool)
{
    const float width = controlWidth();
    // Tool coordinates are fractions of the control width: 0.5 on a 400-pixel-wide control lands
    // at 200.
    const auto scaled = [width](records::TRealPoint p) { return PointF{p.x * width, p.y * width}; };
    canvas.stroke = {colours::kBlue, 1};
    switch (tool.kind) {
    case TDrawingType::tdLine:
    case TDrawingType::tdCircle:
    case TDrawingType::tdRectangle: {
        if (tool.points.size() < 2)
            return;
        const PointF a = scaled(tool.points[0]);
        const PointF b = scaled(tool.points[1]);
        // Built from the smaller and the larger coordinate on each axis, so dragging up or left
        // gives the same box as dragging down or right.
        const RectF between{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (tool.kind == TDrawingType::tdLine)
            canvas.DrawLine(a, b, 0.8f);
        else if (tool.kind == TDrawingType::tdCircle)
            canvas.DrawEllipse(between, 0.8f);
        else
            canvas.DrawRect(between, 0.8f);
        return;
    }
    case TDrawingType::tdFree:
        // Fewer than two points would give freeHandPath nothing to draw.
        if (tool.points.size() >= 2)
            canvas.DrawPath(freeHandPath(tool.points, width), 0.8f);
        return;
    case TDrawingType::tdNothing:
        return;
    }
}

template <Variant V>
void BoardCore<V>::DrawOutPointsToImage(Canvas& canvas, const std::vector<records::TDrawPoint>& drawings)
{
    // Frame drawings are drawn in blue with nothing selected.
    drawDrawings(canvas, drawings, {}, colours::kBlue, controlWidth());
}

template <Variant V>
void BoardCore<V>::DrawOutGraphImage(Canvas& canvas, const std::vector<FrameMark>& marks)
{
    // Rebuilds the three-character text drawMarks takes. Letters keep their character, shape codes
    // keep only their low digit (code 33 becomes '1'), and column and row turn back into
    // coordinate characters. The stone under the mark is dropped because drawMarks asks stoneAt
    // for colour.
    std::string text;
    text.reserve(3 * marks.size());
    for (const FrameMark& mark : marks) {
        const bool letter = (mark.code >= 'A' && mark.code <= 'Z') || (mark.code >= 'a' && mark.code <= 'z');
        text += letter ? static_cast<char>(mark.code) : static_cast<char>('0' + (mark.code & 0x0F));
        text += records::CorNumToStr(mark.column) + records::CorNumToStr(mark.row);
    }
    drawMarks(canvas, boardGeometry(), text, [this](int column, int row) { return selfBoard->stoneAt(column - 1, row - 1); },
              markLook());
}

template <Variant V>
void BoardCore<V>::GetSPosition(const std::string& inStr, IntPoint& sPosition) const
{
    // The result stays 0, 0 for an empty string or when column and row both read as 0.
    sPosition = {};
    if (inStr.empty())
        return;
    const int column = records::CorStrToNum(inStr[0]);
    const std::string_view rest = std::string_view(inStr).substr(1);
    // A rest of one or two decimal digits is a row number; otherwise its first character is read
    // as a coordinate letter.
    bool rowNumber = !rest.empty() && rest.size() <= 2;
    for (char c : rest)
        rowNumber = rowNumber && c >= '0' && c <= '9';
    int row = 0;
    if (rowNumber)
        for (char c : rest)
            row = row * 10 + (c - '0');
    else if (!rest.empty())
        row = records::CorStrToNum(rest[0]);
    if (column + row == 0)
        return;
    // With stepSize 20, d = round(9.8) = 10, so column 3 gives x = 60 + 10 - 10 = 60. Row digits
    // "5" give y = 100, while a row letter worth 5 on a 19-line board gives 20 * 15 = 300, counted
    // from the other edge.
    const double s = stepSize;
    const double d = platform::gui::roundHalfEven(s * 0.49);
    sPosition.x = static_cast<int>(platform::gui::roundHalfEven(column * s + s / 2 - d));
    sPosition.y = static_cast<int>(rowNumber ? platform::gui::roundHalfEven(row * s)
                                             : platform::gui::roundHalfEven(s * (FBoardSize - row + 1)));
}

// The member templates are defined in this file, so each one is instantiated here for both board
// variants.
#define AMBER_BOARD_FRAMES(V)                                                                   \
    template bool BoardCore<V>::writeBoardToImage(TSelfDefinedData&) const;                     \
    template FrameTool BoardCore<V>::frameTool() const;                                         \
    template std::vector<FrameMark> BoardCore<V>::frameMarks() const;                           \
    template std::optional<FrameNumbers> BoardCore<V>::frameNumbers() const;                    \
    template void BoardCore<V>::writeDSToImage(platform::Stream&) const;                        \
    template void BoardCore<V>::writePointsToImage(platform::Stream&) const;                    \
    template void BoardCore<V>::writeGraphToImage(platform::Stream&) const;                     \
    template void BoardCore<V>::writeCountNumToImage(platform::Stream&) const;                  \
    template bool BoardCore<V>::WriteFrameImageToStream(std::uint32_t, platform::Stream&, std::int64_t&); \
    template void BoardCore<V>::refuseFrame(platform::Stream&, std::int64_t);                   \
    template bool BoardCore<V>::ReadFrameImageFromStream(platform::Stream&);                    \
    template void BoardCore<V>::DrawOutCountNumImage(const std::optional<FrameNumbers>&);       \
    template void BoardCore<V>::DrawOutDSImage(Canvas&, const FrameTool&);                      \
    template void BoardCore<V>::DrawOutPointsToImage(Canvas&, const std::vector<records::TDrawPoint>&); \
    template void BoardCore<V>::DrawOutGraphImage(Canvas&, const std::vector<FrameMark>&);      \
    template void BoardCore<V>::GetSPosition(const std::string&, IntPoint&) const;

AMBER_BOARD_FRAMES(Variant::Problem)
AMBER_BOARD_FRAMES(Variant::Play)

}  // namespace boardview
