#include "client/accounts/LoginImageList.h"

#include <utility>

#include "client/accounts/AccountWidgets.h"

namespace client {

platform::gui::ImageList MakeLoginImageList()
{
    static constexpr std::pair<int, const char*> kItems[] = {
        {2, "login_button"},   {3, "login_button_hover"}, {4, "confirm_button"}, {5, "confirm_button_hover"},
        {6, "next_button"},    {7, "next_button_hover"},  {10, "eye_masked"},    {11, "eye_clear"},
    };
    platform::gui::ImageList list;
    list.source.resize(12);
    for (const auto& [item, name] : kItems) {
        QImage picture = accountPicture(name);
        if (!picture.isNull())
            list.source[static_cast<std::size_t>(item)].resolutions.emplace_back(std::move(picture));
    }
    return list;
}

}  // namespace client
