/*
 * Exercises the log through its two outputs, a capture hook and a log file, including use from
 * several threads and from inside the hook. The level, the file and the hook are shared by the
 * whole process and outlive a single test. Tests therefore set them back when done: the level to
 * 1, the file and the hook to null.
 */
#include <Rezorez.h>

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, so the caller's text checks fail instead of
// the read itself.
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
    // The bar after 5000 x's marks the end of the line, so a cut anywhere in the 5001 characters
    // breaks the comparison.
    std::string big(5000, 'x');
    Log("T", 1, "%s|", big.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, big + "|");
}

TEST(Rezorez, LevelFiltersLowerLines) {
    mp::test::LogCapture capture;
    // The threshold is inclusive: at level 2 a level 1 line is dropped and a level 2 line is kept.
    SetLogLevel(2);
    Log("T", 1, "info");
    Log("T", 2, "error");
    // Restored before the checks, because a failed ASSERT returns at once and would leave later
    // tests without their level 1 lines.
    SetLogLevel(1);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "error");
}

TEST(Rezorez, LinesAreAppendedToTheLogFile) {
    std::string path = tempPath("rezorez.log");
    // The log appends, so lines left by an earlier run would satisfy the searches below.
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
        // Together with the count of 8 * 200 = 1600 this catches torn output: two lines run
        // together lower the count, and a fragment lacks the prefix.
        EXPECT_NE(line.find("[INPUT] 1: thread "), std::string::npos) << line;
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

// Logs from inside the hook, with depth stopping the recursion after one level.
struct EchoingHook {
    std::vector<std::string> texts;
    int depth = 0;
    static void hook(void* context, const char* tag, int, const char* text) {
        auto* self = static_cast<EchoingHook*>(context);
        // Stored before the nested Log call, so the outer line comes first in texts.
        self->texts.push_back(std::string(tag) + ": " + text);
        // For "first", depth is 0 and becomes 1, so "seen first" is logged. The nested call finds
        // 1, logs nothing further, and both calls then count back down to 0.
        if (self->depth++ == 0)
            Log("HOOK", 1, "seen %s", text);
        --self->depth;
    }
};

TEST(Rezorez, CaptureHookThatLogsFromInsideItselfDoesNotDeadlock) {
    EchoingHook echo;
    RezorezSetCaptureHook(&EchoingHook::hook, &echo);
    // The writer shares ownership of the promise, which therefore outlives the test body if the
    // thread has to be detached.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread writer([done] {
        Log("INPUT", 1, "first");
        done->set_value();
    });
    // The time limit turns a deadlock into a failed test instead of a run that never ends.
    const bool inTime = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!inTime) {
        writer.detach(); // stuck on the log's lock; nothing more can be checked
        FAIL() << "a hook that logs blocked the log";
    }
    writer.join();
    RezorezSetCaptureHook(nullptr, nullptr);
    EXPECT_EQ(echo.texts, (std::vector<std::string>{"INPUT: first", "HOOK: seen first"}));
}

TEST(Rezorez, ReplacingTheHookWaitsForCallsInProgress) {
    struct Slow {
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        static void hook(void* context, const char*, int, const char*) {
            auto* self = static_cast<Slow*>(context);
            self->entered = true;
            // The hook gives up after ten seconds, so a missed release cannot hold the writer
            // forever.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!self->release && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            self->finished = true;
        }
    } slow;
    RezorezSetCaptureHook(&Slow::hook, &slow);
    std::thread writer([] { Log("INPUT", 1, "slow line"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!slow.entered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // From here on the writer is known to be inside the hook, which is the situation the
    // replacement has to cope with.
    ASSERT_TRUE(slow.entered);
    // Replacing is expected to block until the hook returns, so it gets its own thread. Called
    // here directly, it would keep this thread from setting release.
    std::thread replacer([] { RezorezSetCaptureHook(nullptr, nullptr); });
    slow.release = true;
    replacer.join();
    // Once the hook is replaced, its context may be freed: no call may still be running.
    EXPECT_TRUE(slow.finished);
    writer.join();
}

} // namespace
