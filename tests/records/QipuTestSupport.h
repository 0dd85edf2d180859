#pragma once
// Helpers for the record tests: both variants as a typed-test list, loading a move text the way the
// record loaders do, and naming moves by their path.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/TAliasQipu.h"

namespace qiputest {

using RecordTypes = ::testing::Types<records::fordead::TAliasQipu, records::forplay::TAliasQipu>;

struct RecordTypeNames {
    template <typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, records::fordead::TAliasQipu> ? "Problem" : "Play";
    }
};

template <typename Q>
constexpr bool isProblem = std::is_same_v<Q, records::fordead::TAliasQipu>;

// Parses text into the record's root set and puts the cursor on the last main-line move, as a loader does.
template <typename Q>
typename Q::Node* load(Q& record, std::string_view text)
{
    typename Q::Node* last = record.ParseContent(text);
    if (last)
        record.CurrentStep = last;
    return last;
}

template <typename Q>
std::string rootText(const Q& record)
{
    return record.Content()->SGFStr();
}

// The inCount-th move (from 1) of a line.
template <typename Line>
auto* moveOf(const Line* line, int inCount)
{
    return line ? line->getCurrentStepNode(inCount) : nullptr;
}

// The index-th variation line (from 0) after node.
template <typename Node>
auto* variationOf(const Node* node, int index)
{
    auto* line = node && node->SubSteps() ? node->SubSteps()->leftmost() : nullptr;
    for (int i = 0; line && i < index; ++i)
        line = line->Right();
    return line;
}

// Records every message the record sends.
struct Messages {
    std::vector<std::string> sent;
    template <typename Q>
    void attach(Q& record)
    {
        record.OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
    }
};

}  // namespace qiputest
