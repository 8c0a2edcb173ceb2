// The demuxer lock between the reading thread, which takes it for read after read, and a
// caller's thread that wants it in between.
#include "DemuxLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for one read: the lock is held while the demuxer works.
void busyFor(std::chrono::microseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
    }
}

// A plain mutex let the reading thread win every time it took the lock again, so that a
// stream record refresh just after the start waited until the read-ahead had filled up.
TEST(DemuxLock, AReadingThreadThatLocksReadAfterReadNoLongerStarvesAWaitingCaller) {
    DemuxLock lock;
    // Written on both sides under the lock only: a hole in the exclusion is a data race.
    long readerHolds = 0, callerHolds = 0;
    std::atomic<long> turns{0};
    std::atomic<bool> done{false};
    std::mutex m;
    std::condition_variable turned;
    // Bounded, so that a lock that starves the caller fails the test instead of hanging it.
    constexpr long kMaxTurns = 20000;
    std::thread reader([&] {
        while (!done && turns < kMaxTurns) {
            DemuxLock::Reading hold(lock);
            ++readerHolds;
            turns.fetch_add(1);
            busyFor(std::chrono::microseconds(50));
            turned.notify_all();
        }
        done = true;
        turned.notify_all();
    });

    constexpr int kRounds = 25;
    std::vector<long> passed; // the reading thread's turns while the caller waited
    for (int round = 0; round < kRounds && !done; ++round) {
        {
            // The reading thread is under way again before the caller asks.
            const long seen = turns;
            std::unique_lock<std::mutex> wait(m);
            turned.wait_for(wait, std::chrono::seconds(5),
                            [&] { return done || turns >= seen + 2; });
        }
        const long before = turns;
        {
            std::lock_guard<DemuxLock> hold(lock);
            passed.push_back(turns - before);
            ++callerHolds;
        }
    }
    done = true;
    reader.join();

    ASSERT_EQ(passed.size(), static_cast<size_t>(kRounds)) << "the caller never got the lock";
    EXPECT_EQ(callerHolds, kRounds);
    EXPECT_EQ(readerHolds, turns.load());
    // At most the read that had begun when the caller asked, and one that began as it did;
    // a caller held up now and then by the machine leaves the median alone.
    std::sort(passed.begin(), passed.end());
    EXPECT_LE(passed[passed.size() / 2], 1) << "turns passed, most: " << passed.back();
}

} // namespace
