#include "boardview/ChosenPoints.h"

#include <string>
#include <vector>

#include "records/MoveText.h"

namespace boardview {

bool IsNewChosenPoint(std::string_view list, std::string_view point)
{
    list = records::trimText(list);
    if (list.empty() || list.size() % 2 != 0)
        return true;
    for (std::size_t i = 0; i < list.size(); i += 2)
        if (list.substr(i, 2) == point)
            return false;
    return true;
}

int CompareChosenPoints(std::string_view chosen, std::string_view answer)
{
    chosen = records::trimText(chosen);
    answer = records::trimText(answer);
    if (chosen.size() % 2 != 0 || answer.size() % 2 != 0)
        return -1;
    std::vector<std::string_view> remaining;
    for (std::size_t i = 0; i < answer.size(); i += 2)
        remaining.push_back(answer.substr(i, 2));
    for (std::size_t i = 0; i < chosen.size(); i += 2) {
        const std::string_view point = chosen.substr(i, 2);
        bool found = false;
        for (std::size_t k = 0; k < remaining.size(); ++k) {
            if (remaining[k] == point) {
                remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
                found = true;
                break;
            }
        }
        if (!found)
            return -1;
    }
    return remaining.empty() ? 0 : 1;
}

}  // namespace boardview
