#include <gtest/gtest.h>

#include "boardview/ChosenPoints.h"

namespace {

using boardview::CompareChosenPoints;
using boardview::IsNewChosenPoint;

TEST(ChosenPoints, APointIsNewUnlessTheListHoldsIt)
{
    struct Case {
        const char* list;
        const char* point;
        bool isNew;
    };
    const Case cases[] = {
        {"", "DD", true},
        {"   ", "DD", true},
        {"DD", "DD", false},
        {"DDPQ", "PQ", false},
        {"DDPQ", "QP", true},
        // Items are read two characters at a time from the start, never across two items.
        {"DDPQ", "DP", true},
        // A list that ends in half a point counts every point as new.
        {"DDP", "DD", true},
        {"dd", "DD", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewChosenPoint(c.list, c.point), c.isNew) << c.list << " " << c.point;
}

TEST(ChosenPoints, ChosenPointsUseUpAnswerPoints)
{
    struct Case {
        const char* chosen;
        const char* answer;
        int result;
    };
    const Case cases[] = {
        {"DD", "DDPQ", 1},
        {"DDPQ", "DDPQ", 0},
        {"PQDD", "DDPQ", 0},
        {"DDPQKK", "DDPQ", -1},
        {"KK", "DDPQ", -1},
        {"", "DDPQ", 1},
        {"", "", 0},
        // Each answer point serves once: a point chosen twice needs it twice.
        {"DDDD", "DDPQ", -1},
        {"DDDD", "DDDD", 0},
        // Half a point in either list.
        {"DDP", "DDPQ", -1},
        {"DD", "DDP", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareChosenPoints(c.chosen, c.answer), c.result) << c.chosen << " / " << c.answer;
}

}  // namespace
