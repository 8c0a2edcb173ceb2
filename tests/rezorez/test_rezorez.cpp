#include <Rezorez.h>

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath(const char* name) {
    const char* dir = std::getenv("MP_TEST_TMP");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

TEST(Rezorez, CaptureHookReceivesTagLevelAndFormattedText) {
    mp::test::LogCapture capture;
    Log("INPUT:FFIN", 2, "open %s failed: %d", "a.mp4", -2);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "INPUT:FFIN");
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "open a.mp4 failed: -2");
}

TEST(Rezorez, LongLinesAreNotCut) {
    mp::test::LogCapture capture;
    std::string big(5000, 'x');
    Log("T", 1, "%s|", big.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, big + "|");
}

TEST(Rezorez, LevelFiltersLowerLines) {
    mp::test::LogCapture capture;
    SetLogLevel(2);
    Log("T", 1, "info");
    Log("T", 2, "error");
    SetLogLevel(1);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "error");
}

TEST(Rezorez, LinesAreAppendedToTheLogFile) {
    std::string path = tempPath("rezorez.log");
    std::remove(path.c_str());
    SetLogfile(path.c_str());
    Log("MPPLAYER", 1, "first");
    SetLogfile(path.c_str()); // reopening appends, never truncates
    Log("MPPLAYER", 2, "second %d", 2);
    SetLogfile(nullptr);
    std::string text = readFile(path);
    EXPECT_NE(text.find("[MPPLAYER] 1: first\n"), std::string::npos);
    EXPECT_NE(text.find("[MPPLAYER] 2: second 2\n"), std::string::npos);
    EXPECT_LT(text.find("first"), text.find("second"));
}

TEST(Rezorez, ConcurrentWritersLoseNoLine) {
    std::string path = tempPath("rezorez-threads.log");
    std::remove(path.c_str());
    SetLogfile(path.c_str());
    const int threads = 8, perThread = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                Log("INPUT", 1, "thread %d line %d", t, i);
        });
    for (auto& th : pool)
        th.join();
    SetLogfile(nullptr);
    std::istringstream in(readFile(path));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.find("[INPUT] 1: thread "), std::string::npos) << line;
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

} // namespace
