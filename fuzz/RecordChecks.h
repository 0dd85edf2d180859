#pragma once
// Checks the fuzz targets run on the records they build: a broken invariant stops the run.

#include <string>
#include <string_view>

#include "platform/core/MessageHook.h"
#include "records/TAliasQipu.h"

namespace fuzzchecks {

// Texts shown through the message hook go nowhere while fuzzing.
inline void silenceMessages()
{
    static const bool silenced = [] {
        platform::setMessageHandler([](const std::string&) {});
        return true;
    }();
    (void)silenced;
}

// An input of a text, optionally followed by a zero byte and binary data.
struct TextAndData {
    std::string_view text;
    std::string_view data;
};

inline TextAndData splitAtZero(std::string_view input)
{
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, split), input.substr(split + 1)};
}

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Links, owners, counts and positions agree everywhere in the tree.
template <typename Q>
void checkTree(Q& record)
{
    const auto* root = record.Content();
    int lines = 0;
    for (auto* line = root->leftmost(); line; line = line->Right()) {
        ++lines;
        require(line->parentM() == root && line->parent() == nullptr);
        require(!line->Right() || line->Right()->Left() == line);
        records::forEachNode(*line, [](auto& node) {
            const auto* own = node.parent();
            require(own != nullptr);
            require(node.StepCount() == (node.preNode() ? node.preNode()->StepCount() + 1 : 1));
            require(!node.nextNode() || (node.nextNode()->preNode() == &node && node.nextNode()->parent() == own));
            require(node.preNode() || own->HeadNode() == &node);
            require(node.nextNode() || own->LastNode() == &node);
            require(node.nextNode() ? node.StepCount() < own->Count() : node.StepCount() == own->Count());
            if (const auto* set = node.SubSteps()) {
                int count = 0;
                for (auto* sub = set->leftmost(); sub; sub = sub->Right()) {
                    ++count;
                    require(sub->parent() == &node && sub->parentM() == set);
                }
                require(count == set->Count());
            }
        });
    }
    require(lines == root->Count());
}

}  // namespace fuzzchecks
