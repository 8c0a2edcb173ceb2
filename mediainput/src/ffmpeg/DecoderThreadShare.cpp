#include "DecoderThreadShare.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavutil/cpu.h>
}

namespace {

std::mutex& shareLock() {
    static std::mutex lock;
    return lock;
}

int& sharesOut() {
    static int count = 0;
    return count;
}

} // namespace

int DecoderThreadShare::countFor(int cores, int open) {
    const int budget = std::min(std::max(cores, 1), kBudget);
    return std::max(1, budget / (std::max(open, 0) + 1));
}

int DecoderThreadShare::sharesHeld() {
    std::lock_guard<std::mutex> lock(shareLock());
    return sharesOut();
}

int DecoderThreadShare::take() {
    if (threads_ > 0) {
        resume();
        return threads_;
    }
    std::lock_guard<std::mutex> lock(shareLock());
    threads_ = countFor(av_cpu_count(), sharesOut());
    ++sharesOut();
    counted_ = true;
    return threads_;
}

void DecoderThreadShare::release() {
    if (counted_)
        count(false);
}

void DecoderThreadShare::resume() {
    if (threads_ > 0 && !counted_)
        count(true);
}

void DecoderThreadShare::reset() {
    release();
    threads_ = 0;
}

void DecoderThreadShare::count(bool on) {
    std::lock_guard<std::mutex> lock(shareLock());
    sharesOut() += on ? 1 : -1;
    counted_ = on;
}
