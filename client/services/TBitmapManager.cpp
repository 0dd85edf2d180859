#include "client/services/TBitmapManager.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "client/services/TLogger.h"

namespace client {

namespace {

constexpr const char* kLogTag = "BitmapManager";

std::unique_ptr<TBitmapManager>& instance()
{
    static std::unique_ptr<TBitmapManager> manager;
    return manager;
}

// The file name of a path, either separator.
std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TBitmapManager* TBitmapManager::GetInstance()
{
    auto& manager = instance();
    if (!manager)
        manager.reset(new TBitmapManager());
    return manager.get();
}

void TBitmapManager::ReleaseInstance()
{
    instance().reset();
}

records::tZipRecord& TBitmapManager::GetZipRecord(const std::string& packagePath)
{
    const std::string key = fileNameOf(packagePath);
    if (const auto found = FDatSourceManager.find(key); found != FDatSourceManager.end())
        return *found->second;

    std::error_code error;
    if (!std::filesystem::is_regular_file(packagePath, error)) {
        FMissingPackage.Clear();
        return FMissingPackage;
    }
    auto package = std::make_unique<records::tZipRecord>();
    try {
        const auto size = std::filesystem::file_size(packagePath, error);
        if (error || static_cast<std::int64_t>(size) > kMaxSkinPackageFile)
            throw records::PackageError("skin package too large or unreadable");
        records::LoadPackage(packagePath, *package);
    } catch (const std::exception& e) {
        // Screens keep their own pictures, as they do without a package.
        TLogger::GetInstance()->d(kLogTag, this, "skin package " + packagePath + " not loaded: " + e.what());
        package->Clear();
    }
    return *FDatSourceManager.emplace(key, std::move(package)).first->second;
}

TSingleBMPSourceItem& TBitmapManager::GetBitmapItemByName(const std::string& packagePath, const std::string& entryName)
{
    records::tZipRecord& package = GetZipRecord(packagePath);
    const std::string key = fileNameOf(packagePath);
    if (const auto found = FBMPItemManager.find(key); found != FBMPItemManager.end())
        return *found->second;
    auto item = std::make_unique<TSingleBMPSourceItem>();
    item->ReadConfig(package, entryName);
    return *FBMPItemManager.emplace(key, std::move(item)).first->second;
}

}  // namespace client
