#pragma once
// Layout arithmetic and the small rules of the main window, kept apart from its widgets. The window is
// designed at 960 x 720; its waiting panel and its package download panel are 431 x 58 at that size.

#include <QRectF>
#include <QSizeF>

#include <string>

namespace client::mainlayout {

inline constexpr double kDesignWidth = 960;
inline constexpr double kDesignHeight = 720;
inline constexpr double kPanelWidth = 431;
inline constexpr double kPanelHeight = 58;
inline constexpr double kWaitingFontSize = 18;
inline constexpr double kDownloadFontSize = 16;
inline constexpr double kVersionFontSize = 22;

// `Layout1Resize`: both panels for a window area of the given size.
QSizeF panelSize(QSizeF area);
// The waiting panel: centred in the area.
QRectF waitingPanelRect(QSizeF area);
// The download panel: centred across the area, a quarter of its height from the top.
QRectF downloadPanelRect(QSizeF area);
// Fonts of the waiting panel's texts and of the download panel's texts for an area of the given width.
double waitingFontSize(double areaWidth);
double downloadFontSize(double areaWidth);

// One tick of the waiting panel's looping percentage: up by one while the bar's maximum is above the
// value it shows, else back to 0.
int nextProgressValue(int shown, int maximum);

// The program folder as `AppBasePath` keeps it: the folder with a "/" appended when it ends in neither
// "/" nor "\".
std::string basePathOf(const std::string& folder);

}  // namespace client::mainlayout
