#pragma once
// A list of pictures that screens pick by index (button faces and their hover pictures). Each entry
// may hold the picture at several resolutions; the first is the one used.

#include <vector>

#include "platform/gui/Bitmap.h"

namespace platform::gui {

struct ImageListEntry {
    std::vector<Bitmap> resolutions;
};

struct ImageList {
    std::vector<ImageListEntry> source;
};

}  // namespace platform::gui
