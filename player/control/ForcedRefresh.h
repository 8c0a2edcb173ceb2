#pragma once

// The refresh a paused preview is asked for (a seek repositioned, an edit applied, a
// snapshot taken). The display that serves it clears only what was asked before its
// tick began: a request made while the tick runs keeps the refresher ticking.

#include <atomic>
#include <cstdint>

class ForcedRefresh {
public:
    void ask() { asked_.fetch_add(1); }
    bool pending() const { return asked_.load() != served_.load(); }

    // The control thread, before each refresh tick.
    void beginTick() { tickAsked_ = asked_.load(); }
    // The tick's display: serves what was asked before the tick. True when a refresh
    // was pending.
    bool serveTick() {
        const bool was = pending();
        serveUpTo(tickAsked_);
        return was;
    }
    // Everything asked so far (a sound-only seek landing, a reset).
    void serveAll() { serveUpTo(asked_.load()); }

private:
    void serveUpTo(uint64_t asked) {
        uint64_t served = served_.load();
        while (served < asked && !served_.compare_exchange_weak(served, asked)) {
        }
    }

    std::atomic<uint64_t> asked_{0};
    std::atomic<uint64_t> served_{0};
    uint64_t tickAsked_ = 0; // control thread only
};
