#include <gtest/gtest.h>

#include "records/Coordinates.h"

namespace {

using namespace records;

TEST(Coordinates, LettersSkipIAndRoundTrip)
{
    EXPECT_EQ(coordinateLetter(0), '0');
    EXPECT_EQ(coordinateLetter(8), 'H');
    EXPECT_EQ(coordinateLetter(9), 'J');
    EXPECT_EQ(coordinateLetter(21), 'V');
    EXPECT_EQ(coordinateLetter(22), '\0');
    EXPECT_EQ(coordinateLetter(-1), '\0');
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(coordinateNumber(coordinateLetter(n)), n);
        EXPECT_EQ(coordinateNumber(static_cast<char>(coordinateLetter(n) - 'A' + 'a')), n);
    }
    for (char c : {'I', 'i', 'W', 'Z', '0', '[', ' '})
        EXPECT_EQ(coordinateNumber(c), 0) << c;
    EXPECT_EQ(pointName(4, 16), "D16");
    EXPECT_EQ(pointName(21, 1), "V1");
    EXPECT_EQ(pointName(0, 3), "");
}

}  // namespace
