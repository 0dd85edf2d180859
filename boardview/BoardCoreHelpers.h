#pragma once
// Small helpers shared by the files of the board core.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "records/BasicClass.h"

namespace boardview {

inline records::TSqureBoard emptyGrid(int size)
{
    return records::TSqureBoard(static_cast<std::size_t>(size), records::TSingleLine(static_cast<std::size_t>(size), 0));
}

inline platform::gui::RectF square(double left, double top, double side)
{
    return platform::gui::RectF::fromSize(static_cast<float>(left), static_cast<float>(top), static_cast<float>(side),
                                          static_cast<float>(side));
}

// A board picture read from path, shared by the views of the thread; a file that changed is read again.
// Throws platform::gui::BitmapError when it cannot be read.
std::shared_ptr<const platform::gui::Bitmap> boardPicture(const std::string& path);

}  // namespace boardview
