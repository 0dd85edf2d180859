#pragma once
// Helpers of the installer tests: reading a file back, and user folders inside a test's folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gui/UserFolders.h"

namespace installertest {

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// home, documents, desktop, applications menu and settings below root/home.
inline platform::gui::UserFolders userFoldersUnder(const std::string& root)
{
    platform::gui::UserFolders folders;
    folders.home = root + "/home";
    folders.documents = root + "/home/Documents";
    folders.desktop = root + "/home/Desktop";
    folders.applications = root + "/home/.local/share/applications";
    folders.config = root + "/home/.config";
    return folders;
}

}  // namespace installertest
