#pragma once
// Helpers of the installer tests: reading a file back, and user folders inside a test's folder.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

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

// A write hook that lets the first `succeed` writes through and fails every later one with error, as a
// disk that fills up (ENOSPC) or a file-size limit (EFBIG) does half-way through an unpack.
inline std::function<ssize_t(int, const void*, std::size_t)> failingWrite(int error, int succeed)
{
    auto calls = std::make_shared<int>(0);
    return [=](int fd, const void* data, std::size_t size) -> ssize_t {
        if ((*calls)++ < succeed)
            return ::write(fd, data, size);
        errno = error;
        return -1;
    };
}

}  // namespace installertest
