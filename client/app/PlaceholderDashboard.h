#pragma once
// A stand-in for the chapter dashboard until the real one is built: it names the chapter the student
// opened and takes them back to the chapter list.

#include <memory>

#include "client/browser/ChapterDashboardHook.h"

namespace client {

// Makes the stand-in inside layer.
std::unique_ptr<ChapterDashboard> MakePlaceholderDashboard(QWidget* layer);

}  // namespace client
