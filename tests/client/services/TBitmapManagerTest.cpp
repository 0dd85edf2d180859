#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/services/TBitmapManager.h"
#include "platform/core/Stream.h"
#include "tests/client/services/SkinFixture.h"
#include "tests/support/TempDir.h"

using namespace client;

namespace {

class SkinCache : public ::testing::Test {
protected:
    void TearDown() override { TBitmapManager::ReleaseInstance(); }

    void writeSkin(const std::string& name, const std::string& config)
    {
        skinfixture::skinPackage(config, {{"bg.png", skinfixture::png(6, 4)}}).writeFile(dir.file(name));
    }

    TBitmapManager& cache() { return *TBitmapManager::GetInstance(); }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(SkinCache, OneSkinPerPackageWhateverEntryIsNamed)
{
    writeSkin("class_7.dat", "playboard`bg.png\ntitleangle`15");
    auto& first = cache().GetBitmapItemByName(dir.file("class_7.dat"), "config.txt");
    EXPECT_EQ(first.TitleAngle(), 15);
    ASSERT_NE(first.GetBitmapByName("playboard", 0), nullptr);

    auto& again = cache().GetBitmapItemByName(dir.file("class_7.dat"), "other.txt");
    EXPECT_EQ(&again, &first);
    // Another folder, another letter case: the same file name is the same package.
    EXPECT_EQ(&cache().GetBitmapItemByName("/elsewhere/CLASS_7.DAT", "config.txt"), &first);
    EXPECT_EQ(&cache().GetZipRecord("/elsewhere/Class_7.dat"), &cache().GetZipRecord(dir.file("class_7.dat")));
    EXPECT_EQ(first.SourceRecord(), &cache().GetZipRecord(dir.file("class_7.dat")));
}

TEST_F(SkinCache, APackageArrivingLaterIsFoundButItsSkinStaysEmpty)
{
    const std::string path = dir.file("class_9.dat");
    auto& emptySkin = cache().GetBitmapItemByName(path, "config.txt");
    EXPECT_EQ(emptySkin.GetBitmapByName("playboard", 0), nullptr);
    EXPECT_EQ(emptySkin.AnimationSoureCount(), 0);
    EXPECT_EQ(emptySkin.TitleAngle(), 0);
    EXPECT_FALSE(cache().GetZipRecord(path).getFileList().has_value());

    writeSkin("class_9.dat", "playboard`bg.png\ntitleangle`15");
    EXPECT_TRUE(cache().GetZipRecord(path).getFileList().has_value());
    auto& later = cache().GetBitmapItemByName(path, "config.txt");
    EXPECT_EQ(&later, &emptySkin);
    EXPECT_EQ(later.GetBitmapByName("playboard", 0), nullptr);
}

TEST_F(SkinCache, LoadedPackagesAreNotReadAgain)
{
    const std::string path = dir.file("class_3.dat");
    writeSkin("class_3.dat", "titlecolor`2");
    EXPECT_EQ(cache().GetBitmapItemByName(path, "config.txt").TitleColorPos(), 2);
    std::filesystem::remove(path);
    EXPECT_TRUE(cache().GetZipRecord(path).getFileList().has_value());
    EXPECT_EQ(cache().GetBitmapItemByName(path, "config.txt").TitleColorPos(), 2);
}

TEST_F(SkinCache, ADamagedPackageGivesAnEmptySkin)
{
    const std::string path = dir.file("class_5.dat");
    auto bytes = skinfixture::skinPackage("titleangle`4", {{"bg.png", skinfixture::png(6, 4)}}).build();
    bytes.resize(bytes.size() / 2);
    platform::writeWholeFile(path, bytes);
    auto& skin = cache().GetBitmapItemByName(path, "config.txt");
    EXPECT_EQ(skin.TitleAngle(), 0);
    EXPECT_FALSE(cache().GetZipRecord(path).getFileList().has_value());

    std::filesystem::create_directory(dir.file("class_6.dat"));  // a folder where the file should be
    EXPECT_EQ(cache().GetBitmapItemByName(dir.file("class_6.dat"), "config.txt").TitleAngle(), 0);
}
