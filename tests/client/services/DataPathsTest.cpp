#include <gtest/gtest.h>

#include <string>

#include "client/services/Configuration.h"
#include "client/services/DataPaths.h"
#include "platform/core/ProgramFolder.h"

using namespace client;

TEST(DataPaths, AreBuiltOnTheProgramFolder)
{
    const std::string saved = AppBasePath;
    AppBasePath = "/opt/amber/";
    EXPECT_EQ(ChapterDBPath(), "/opt/amber/studentbook/tallowcove.db");
    EXPECT_EQ(PreferencePath(), "/opt/amber/studentbook/preference.pre");
    EXPECT_EQ(SeriesSkinPackagePath(12), "/opt/amber/studentbook/class_12.dat");
    AppBasePath.clear();
    EXPECT_EQ(PreferencePath(), platform::programFolder() + "studentbook/preference.pre");
    AppBasePath = saved;
}
