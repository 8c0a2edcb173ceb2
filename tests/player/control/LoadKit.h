// Busy threads that load the machine while a suite runs, so that rows whose timing holds
// only on an idle machine show it. MP_TEST_LOAD=N spins N threads for the whole process
// (with --gtest_repeat=20: the rows twenty times under load); unset, nothing spins.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace playtest {

class CpuLoad : public ::testing::Environment {
public:
    void SetUp() override {
        const char* env = std::getenv("MP_TEST_LOAD");
        const int threads = env ? std::atoi(env) : 0;
        stop_ = false;
        for (int i = 0; i < threads && i < 64; ++i)
            spinners_.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 10000; ++k)
                        sink = sink * 31 + static_cast<unsigned>(k);
            });
    }
    void TearDown() override {
        stop_ = true;
        for (std::thread& t : spinners_)
            t.join();
        spinners_.clear();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

} // namespace playtest
