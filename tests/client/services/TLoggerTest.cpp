#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "client/services/TLogger.h"

using client::TLogger;

TEST(TLogger, WritesNothingWhileTheSwitchIsOff)
{
    TLogger* logger = TLogger::GetInstance();
    EXPECT_EQ(logger, TLogger::GetInstance());
    EXPECT_FALSE(logger->IsDebug());
    std::vector<std::string> lines;
    logger->SetSink([&lines](const std::string& line) { lines.push_back(line); });
    logger->d("ClassListUnit", nullptr, "hidden");
    EXPECT_TRUE(lines.empty());

    logger->SetDebug(true);
    logger->d("ClassListUnit", nullptr, "shown");
    int object = 0;
    logger->d("BasicDB", &object, "with an object");
    logger->SetDebug(false);
    logger->SetSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ClassListUnit (Nil): shown");
    EXPECT_TRUE(lines[1].starts_with("BasicDB (0x")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("): with an object")) << lines[1];
}

TEST(TLogger, TakesLinesFromManyThreads)
{
    TLogger* logger = TLogger::GetInstance();
    std::vector<std::string> lines;
    logger->SetSink([&lines](const std::string& line) { lines.push_back(line); });
    logger->SetDebug(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([logger] {
            for (int i = 0; i < 100; ++i)
                logger->d("Worker", nullptr, "line");
        });
    for (std::thread& thread : threads)
        thread.join();
    logger->SetDebug(false);
    logger->SetSink({});
    EXPECT_EQ(lines.size(), 400u);
    TLogger::ReleaseInstance();
    EXPECT_FALSE(TLogger::GetInstance()->IsDebug());  // a new logger starts with the switch off
}
