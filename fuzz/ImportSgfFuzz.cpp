// Imports arbitrary bytes as an SGF file and checks what the importer promises: nine header lines with a
// board size of 1 to 19, the main line / solution shape, values that open no tags and points on the
// board. The result is loaded into a problem record, exported again and re-imported.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/RecordChecks.h"
#include "records/MoveText.h"
#include "records/SgfExport.h"
#include "records/SgfImport.h"

namespace {

using fuzzchecks::require;

// Entries of three characters whose points lie on the board.
void checkEntries(const std::string& entries, int size)
{
    require(entries.size() % 3 == 0);
    for (std::size_t i = 0; i < entries.size(); i += 3) {
        const int x = records::CorStrToNum(entries[i + 1]);
        const int y = records::CorStrToNum(entries[i + 2]);
        require(x >= 1 && y >= 1 && x <= size && y <= size);
    }
}

void checkImported(const std::vector<std::string>& headers, const std::string& text, records::fordead::TAliasQipu& record)
{
    require(headers.size() == records::kSgfHeaderLines);
    const int size = records::parseDecimal(headers.front());
    require(size >= 1 && size <= 19);
    require(text.find("<M ") != std::string::npos && text.ends_with("/M>"));
    // A problem, as the practice screen loads it: its first move is where it starts.
    record.QipuType = records::TEditType::teSihuo;
    record.BoardSize = size;
    record.LoadFromString(text);
    fuzzchecks::checkTree(record);
    for (auto* line = record.Content()->leftmost(); line; line = line->Right()) {
        require(line->selfType != records::TListType::tlRef);
        records::forEachNode(*line, [&](auto& node) {
            const bool pass = node.y == records::rows::kPass;
            require(pass || (node.x >= 1 && node.y >= 1 && node.x <= size && node.y <= size));
            require(node.Comment.find_first_of("<>") == std::string::npos);
            checkEntries(node.ShapeStr, size);
            checkEntries(node.GraphStr, size);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzchecks::silenceMessages();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> headers;
    std::string text;
    records::ImportSgfBytes(bytes, headers, text);
    records::fordead::TAliasQipu record;
    checkImported(headers, text, record);

    // What the record exports reads back as the same main line (a problem's first move goes into the
    // root and comes back as the first move), and exports again as the same text.
    const std::string exported = record.SaveToSgfText();
    if (exported.empty())
        return 0;
    records::ImportSgfBytes(exported, headers, text);
    records::fordead::TAliasQipu again;
    checkImported(headers, text, again);
    require(again.BoardSize == record.BoardSize);
    const auto* line = record.Content()->leftmost();
    const auto* back = again.Content()->leftmost();
    require(line && back && line->Count() == back->Count());
    for (const auto *a = line->HeadNode(), *b = back->HeadNode(); a && b; a = a->nextNode(), b = b->nextNode()) {
        if (a != line->HeadNode() || a->ShapeStr.empty())
            require(b->x == a->x && b->y == a->y && b->sColor == a->sColor && b->ShapeStr.size() == a->ShapeStr.size());
        require(b->Comment == a->Comment && b->GraphStr.size() == a->GraphStr.size());
    }
    require(again.SaveToSgfText() == exported);
    return 0;
}
