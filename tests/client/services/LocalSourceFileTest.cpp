#include <gtest/gtest.h>

#include <string>

#include "client/services/Configuration.h"
#include "client/services/LocalSourceFile.h"

using client::LocalSourceFileName;

TEST(LocalSourceFileName, EveryNameBecomesOnePlainFileName)
{
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"a01.dat", "YTAxLmRhdA=="},
        {"第1课.dat", "56ysMeivvi5kYXQ="},
        {"模仿棋.dat", "5qih5Lu_5qOLLmRhdA=="},  // "/" of the alphabet
        {"ab?.dat", "YWI_LmRhdA=="},
        {"../x", "Li4veA=="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalSourceFileName(c.name), c.file) << c.name;

    // Longer names stay on one line; past the file system's limit they are named by their digest.
    const auto at57 = LocalSourceFileName(std::string(57, 'a'));
    const auto at58 = LocalSourceFileName(std::string(58, 'a'));
    EXPECT_EQ(at57->size(), 76u);
    EXPECT_EQ(at58->size(), 80u);
    EXPECT_EQ(at58->find_first_of("\r\n/"), std::string::npos);
    const auto at180 = LocalSourceFileName(std::string(180, 'a'));
    EXPECT_EQ(at180->size(), 240u);
    const auto at190 = LocalSourceFileName(std::string(190, 'a'));
    ASSERT_EQ(at190->size(), 65u);
    EXPECT_EQ(at190->front(), '~');
    EXPECT_NE(LocalSourceFileName(std::string(191, 'a')), at190);

    EXPECT_FALSE(LocalSourceFileName(""));
}

TEST(LocalSourceFileName, PathsLieInTheDataFolder)
{
    client::AppBasePath = "/opt/amber/";
    EXPECT_EQ(client::LocalSourcePath("a01.dat"), "/opt/amber/studentbook/YTAxLmRhdA==");
    EXPECT_FALSE(client::LocalSourcePath(""));
    client::AppBasePath.clear();
}
