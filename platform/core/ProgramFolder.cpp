#include "platform/core/ProgramFolder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::mutex& folderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& chosenFolder()
{
    static std::string folder;
    return folder;
}

std::string withSeparator(std::string folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder.push_back('/');
    return folder;
}

}  // namespace

std::string programFolder()
{
    {
        std::lock_guard lock(folderMutex());
        if (!chosenFolder().empty())
            return chosenFolder();
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return withSeparator(std::filesystem::current_path(error).string());
    return withSeparator(program.parent_path().string());
}

void setProgramFolder(const std::string& folder)
{
    std::lock_guard lock(folderMutex());
    chosenFolder() = folder.empty() ? std::string() : withSeparator(folder);
}

}  // namespace platform
