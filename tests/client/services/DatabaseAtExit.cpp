// A program that ends with the chapter database still open: the accessor and the connection are released
// by static destructors at exit, in whatever order they run. A fault there shows under the sanitizers.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "client/services/TChapterDBHelper.h"
#include "tests/support/TempDir.h"

TEST(ChapterDatabaseAtExit, AnAccessorLeftOpenIsReleasedSafelyAtExit)
{
    static testsupport::TempDir folder;
    const std::string path = folder.file("tallowcove.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_NE(client::TChapterDBHelper::GetInstance(path), nullptr);
    // No ReleaseInstance: the program ends here.
}
