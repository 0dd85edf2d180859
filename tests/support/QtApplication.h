#pragma once
// The Qt application of a GUI test program (offscreen). Add QtApplication.cpp to the program's sources;
// it makes the application before the first test.

#include <string>

namespace testsupport {

// The source tree's asset folder, ending in "/".
std::string assetFolder();

}  // namespace testsupport
