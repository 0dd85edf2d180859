#pragma once
// The dashboard as the chapter list reaches it: the main window installs MakeChapterDashboard as the
// chapter list's dashboard factory, and the list makes one dashboard with it the first time a chapter
// opens.

#include <memory>

#include "client/browser/ChapterDashboardHook.h"

class QWidget;

namespace client::study {

// A chapter dashboard inside layer, filling it. The object owns the dashboard's widget.
std::unique_ptr<client::ChapterDashboard> MakeChapterDashboard(QWidget* layer);

}  // namespace client::study
