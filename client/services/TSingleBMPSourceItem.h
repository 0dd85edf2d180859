#pragma once
// The skin of a series skin package: the pictures and settings its "config.txt" names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/services/BaseDataStructure.h"
#include "platform/gui/Bitmap.h"
#include "records/zipPackage.h"

namespace client {

// A strip of animation frames side by side, and how many frames it holds.
class TSingleAnimationBmp : public TObject {
public:
    platform::gui::Bitmap AnimationBitmap;
    std::int32_t AnimationCount = 0;
};

class TSingleBMPSourceItem : public TObject {
public:
    // Most strips an "animation" setting makes; further pairs are not read.
    static constexpr std::int32_t kMaxAnimationStrips = 64;

    // Reads the settings of the package entry fileName (one per line, fields between back-quotes, code
    // page 936 unless the entry starts with a byte-order mark). Without that entry nothing changes. A
    // value that is not a whole number counts as 0 and the reading goes on; a picture that cannot be
    // read costs only its own setting (an animation strip stays in its place, empty with 0 frames).
    // The package must outlive the item.
    void ReadConfig(records::tZipRecord& srcRecord, const std::string& fileName);

    // The picture stored under name (any letter case); null for "animation" or a name not stored.
    const platform::gui::Bitmap* GetBitmapByName(const std::string& name, int index) const;
    // For "animation" (any letter case) the strip at index from 0, null when there is none; null for
    // any other name.
    const TSingleAnimationBmp* GetAnimationBitmpItem(const std::string& name, int index) const;

    std::int32_t AnimationSoureCount() const { return FAnimationCount; }
    std::int32_t TitleAngle() const { return FTitleAngle; }
    std::int32_t TitleColorPos() const { return FTitleColorPos; }
    bool NeedSubmit() const { return FNeedSubmit; }
    const records::tZipRecord* SourceRecord() const { return FSourceRecord; }

private:
    void loadPictureSetting(const std::string& key, std::string rest);
    void loadAnimation(std::string rest);

    records::tZipRecord* FSourceRecord = nullptr;
    CaseInsensitiveMap<std::unique_ptr<platform::gui::Bitmap>> FSourceManager;
    std::vector<TSingleAnimationBmp> FAnimationArray;
    std::int32_t FAnimationCount = 0;
    std::int32_t FTitleAngle = 0;
    std::int32_t FTitleColorPos = 0;
    bool FNeedSubmit = false;
};

}  // namespace client
