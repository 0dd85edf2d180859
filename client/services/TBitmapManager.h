#pragma once
// Module BitmapManager: the skin package cache. Series skin packages of the data folder are loaded
// once, with the skin read from each, and kept for the rest of the run. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "client/services/BaseDataStructure.h"
#include "client/services/DataPaths.h"
#include "client/services/TSingleBMPSourceItem.h"
#include "records/zipPackage.h"

namespace client {

class TBitmapManager : public TBaseManager {
public:
    // Largest skin package file read; a larger one counts as damaged.
    static constexpr std::int64_t kMaxSkinPackageFile = std::int64_t{256} << 20;

    // The cache, made on first use.
    static TBitmapManager* GetInstance();
    // Frees the cache with every package and skin (GetInstance makes a new one when asked again).
    static void ReleaseInstance();

    // The package for the file name of packagePath (any letter case), loaded on first use and kept.
    // A missing file gives an empty package that is not kept, so a later call looks again; a file that
    // is not a sound package gives an empty package that is kept.
    records::tZipRecord& GetZipRecord(const std::string& packagePath) override;
    // The skin of the package, read from its entry entryName on the first call for that package file
    // name and kept from then on, whatever entry a later call names (a missing package gives a skin
    // without pictures, kept as well).
    TSingleBMPSourceItem& GetBitmapItemByName(const std::string& packagePath, const std::string& entryName);

private:
    TBitmapManager() = default;

    CaseInsensitiveMap<std::unique_ptr<TSingleBMPSourceItem>> FBMPItemManager;
    // Handed out for a package file that is not there; emptied each time.
    records::tZipRecord FMissingPackage;
};

}  // namespace client
