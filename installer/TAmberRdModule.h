#pragma once
// The installer's pictures: the image list imglst_base with the welcome, folder and finish pages
// (504 x 365), built into the program.

#include <array>

#include "platform/gui/Bitmap.h"

namespace installer {

class TAmberRdModule {
public:
    TAmberRdModule();

    // Entry index of imglst_base (0 welcome, 1 folder, 2 finish), or null when there is none.
    const platform::gui::Bitmap* picture(int index) const;

    std::array<platform::gui::Bitmap, 3> imglst_base;
};

// The one module of the program, made on first use.
TAmberRdModule& AmberRdModule();

}  // namespace installer
