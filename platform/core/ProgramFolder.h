#pragma once
// The program folder: where the running program's file lies, and where the program finds the files
// that are installed with it (the board wood "weiqi/board1.png", "data/stone.dat", ...).

#include <string>

namespace platform {

// The folder of the running program with a trailing "/", or the folder set by setProgramFolder.
std::string programFolder();

// Makes folder (a "/" is appended when missing) the program folder; an empty text restores the
// folder of the running program. Used by tests and tools that run from a build folder.
void setProgramFolder(const std::string& folder);

}  // namespace platform
