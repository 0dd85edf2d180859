#pragma once
// Declarations every Go component shares: the upward message event, the board mode, the value types
// of game records and the little-endian stream routines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Stream.h"

namespace records {

// Upward message of a component to its owner. The receiver may rewrite the text to answer. Senders
// test that it is assigned before calling it.
using TSendOut = std::function<void(std::string& Msg)>;

// Sends msg through event when it is assigned; returns the (possibly rewritten) text.
inline std::string sendOut(const TSendOut& event, std::string msg)
{
    if (event)
        event(msg);
    return msg;
}

enum class TAliasBoardType : std::uint8_t {
    taBTNULL = 0,
    taBTLocal = 1,
    taBTObserve = 2,
    taBTSelfblack = 3,
    taBTSelfwhite = 4,
    taBTCalc = 5,
    taBTLocalCalc = 6,
    taBTNothing = 7,
};

// A point of a teaching drawing, as fractions of the drawn board width.
struct TRealPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const TRealPoint&, const TRealPoint&) = default;
};

enum class TDrawingType : std::uint8_t { tdNothing = 0, tdLine = 1, tdCircle = 2, tdRectangle = 3, tdFree = 4 };

// One teaching drawing: lines, circles and rectangles hold consecutive (start, end) pairs; a free-hand
// drawing holds one stroke.
struct TDrawPoint {
    TDrawingType DrawMethod = TDrawingType::tdNothing;
    std::vector<TRealPoint> Data;
    friend bool operator==(const TDrawPoint&, const TDrawPoint&) = default;
};

using TSingleLine = std::vector<std::uint8_t>;
// Square grid indexed [row][column] from 0: 0 empty, 1 black, 2 white; counting writes 10/20/30 and
// adds 60/120.
using TSqureBoard = std::vector<TSingleLine>;
using TSingleIntLine = std::vector<std::int32_t>;
using TSqureInt = std::vector<TSingleIntLine>;

enum class TEditType : std::uint8_t { teNormal = 0, teDingShi = 1, teSihuo = 2, teSelection = 3 };
enum class TNodeType : std::uint8_t { ttNormal = 0, ttFixShape = 1, ttExpPoint = 2, ttUnknow = 3 };
enum class TNodeEndType : std::uint8_t { tneNone = 0, tneSolve = 1, tneRefrence = 2, tneError = 3 };
enum class TListType : std::uint8_t {
    tlMain = 0,
    tlMainSolve = 1,
    tlRef = 2,
    tlError = 3,
    tlFixTree = 4,
    tlSolveTree = 5,
    tlUnknow = 6,
};

// Raised by a node to have its drawings appended to the record's drawing data; the handler returns the
// offset.
using TRequestDataOffs = std::function<void(void* Sender, std::uint32_t& offs)>;
// Declared and stored on nodes; nothing raises it.
using TReadDrawingData = std::function<void(void* Sender, std::uint32_t offs)>;

// Little-endian stream routines. The readers need all their bytes: a short read throws
// platform::StreamError.
std::uint32_t ReadStreamCardinal(platform::Stream& stream);
std::int32_t ReadStreamInt(platform::Stream& stream);
std::int64_t ReadStreamInt64(platform::Stream& stream);
void WriteStreamInt(platform::Stream& stream, std::int32_t value);

// Reads an int64 length N, then copies up to N bytes from source to target in pieces of at most
// 20,480 bytes. Stops early when the source runs out. Returns the number of bytes copied.
std::int64_t CopyStreamBlock(platform::Stream& source, platform::Stream& target);

constexpr std::size_t kStreamCopyPiece = 20480;

}  // namespace records
