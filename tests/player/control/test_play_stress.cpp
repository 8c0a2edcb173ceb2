// Many cycles of every command from two host threads, with a listener that calls back
// into the controller: every wait returns and the final state is the one commanded.

#include "PlayTestKit.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace playtest;

namespace {

// Ends the process when one cycle takes longer than its deadline: a deadlock would
// otherwise only show as the suite's timeout.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit) {
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_ = true;
        }
        cond_.notify_all();
        thread_.join();
    }
    void arm(int cycle) {
        std::lock_guard<std::mutex> lock(lock_);
        cycle_ = cycle;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        cond_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(lock_);
        while (!done_) {
            const int cycle = cycle_;
            if (cond_.wait_until(lock, deadline_, [&] { return done_ || cycle_ != cycle; }))
                continue;
            std::fprintf(stderr, "cycle %d did not finish within its deadline\n", cycle_);
            std::abort();
        }
    }

    std::chrono::seconds limit_;
    std::mutex lock_;
    std::condition_variable cond_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + 1h;
    int cycle_ = -1;
    bool done_ = false;
    std::thread thread_;
};

TEST(PlayStress, fiveHundredCyclesOfEveryCommandFromTwoThreadsNeverHang) {
    Preview p("h264_aac.mp4");
    ASSERT_TRUE(p);
    MpPlayController* c = p.controller;
    std::atomic<int> callbacks{0};
    int tags[4];
    p.listener.onState = [&](int state) {
        ++callbacks;
        c->getProgress();
        if (state == PLAY_STATE_STOPPED)
            c->stop(true); // on the control thread: runs at once, a no-op in state 0
        if (state == PLAY_STATE_PAUSED)
            c->seek(0.5, &tags[3], 0);
    };
    Watchdog watchdog(30s);
    for (int cycle = 0; cycle < 500; ++cycle) {
        watchdog.arm(cycle);
        auto other = std::async(std::launch::async, [&, cycle] {
            c->seek(0.1 * (cycle % 25), &tags[cycle % 3], 0);
            c->stepFrame();
            c->pause(cycle % 2 == 0, true);
            c->takeSnapshot(1);
            c->seek(2.5 - 0.1 * (cycle % 20), nullptr, 0);
            c->pause(false, cycle % 3 == 0);
        });
        c->start(cycle % 4 == 0, true);
        c->pause(true, true);
        c->pause(false, true);
        c->stepFrame();
        c->seek(0.07 * (cycle % 40), nullptr, 0);
        other.get();
        c->stop(true);
        ASSERT_EQ(c->getState(), PLAY_STATE_STOPPED) << "cycle " << cycle;
        ASSERT_TRUE(c->is_paused()) << "cycle " << cycle;
    }
    EXPECT_GT(callbacks.load(), 500);
    watchdog.arm(-2);
    EXPECT_TRUE(p.close());
}

} // namespace
