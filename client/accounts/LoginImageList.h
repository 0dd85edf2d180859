#pragma once
// login_imageList: the button faces of the account screens, by item: 2 and 3 the login button (normal,
// pointer over it), 4 and 5 the confirm button, 6 and 7 the next button, 10 the eye of a masked box, 11
// the eye of a box shown in clear. The other items are empty.

#include "platform/gui/ImageList.h"

namespace client {

inline constexpr int kLoginButtonItem = 2;
inline constexpr int kConfirmButtonItem = 4;
inline constexpr int kNextButtonItem = 6;
inline constexpr int kMaskedEyeItem = 10;
inline constexpr int kClearEyeItem = 11;

// Reads the pictures from the style book's asset folder; missing pictures leave their items empty.
platform::gui::ImageList MakeLoginImageList();

}  // namespace client
