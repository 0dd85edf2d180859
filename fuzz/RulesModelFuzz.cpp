// Drives the rules model with arbitrary operations: moves and legality tests with every kind of
// point, colour and rule, dead-group marking and restoring (also from a damaged marking text),
// handicaps and area counts. After every operation the group bookkeeping must agree with the stones
// and a legality test must have changed nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/TaliasRealBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    records::TaliasRealBoard board(1 + data[0] % 21);
    board.RuleType = data[1] & 1;
    std::uint8_t answer = 0;
    board.OnMessage = [&](std::string& msg) {
        if (msg == "6")
            msg = (answer & 1) ? "OK 3" : "";
    };
    records::TSqureBoard before;
    records::TSqureBoard after;
    for (std::size_t at = 2; at + 4 <= size; at += 4) {
        const std::uint8_t op = data[at];
        const int x = static_cast<std::int8_t>(data[at + 1]);
        const int y = data[at + 2] >= 230 ? 20 + data[at + 2] : static_cast<std::int8_t>(data[at + 2]);
        const int color = data[at + 3] & 3;
        const int theWay = (data[at + 3] >> 2) & 3;
        answer = data[at + 3] >> 4;
        switch (op % 10) {
        case 0:
        case 1:
        case 2:
            board.inStep(x, y, color, theWay);
            break;
        case 3: {
            board.CopyBoardOut(before);
            board.inStepCheck(x, y, color, theWay);
            board.CopyBoardOut(after);
            if (before != after)
                __builtin_trap();
            break;
        }
        case 4:
            board.StartRemove(x, y);
            break;
        case 5:
            board.UndoRemove(records::pointName(x, y));
            break;
        case 6:
            if (op & 0x80)
                board.UndoRemoveAll();
            else
                board.UndoRemove();
            break;
        case 7: {
            int black = 0;
            int white = 0;
            board.OutAreaBoard(after, black, white);
            break;
        }
        case 8: {
            // Take the marking text from the input that follows.
            const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 4);
            board.RemovedString.assign(reinterpret_cast<const char*>(data + at + 4), length);
            break;
        }
        default:
            board.clear();
        }
        if (!board.isConsistent())
            __builtin_trap();
    }
    return 0;
}
