#pragma once
// Checks the fuzz targets run on the records they build: a broken invariant stops the run.

#include "records/TAliasQipu.h"

namespace fuzzchecks {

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
