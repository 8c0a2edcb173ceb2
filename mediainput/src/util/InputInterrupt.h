// What makes a blocking open, read or seek of an input give up early: a flag raised for
// every input one parse opened (the owner's stop), the caller's own check, and a time
// limit on the first answer of an open.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct InputInterrupt {
    std::atomic<bool> raised{false};
    int (*check)(void*) = nullptr; // the caller's, as it was when the parse began
    void* opaque = nullptr;

    bool interrupted() const { return raised.load() || (check && check(opaque) != 0); }
};

// The interrupt of the parse under way on this thread; null outside one.
std::shared_ptr<InputInterrupt> currentInputInterrupt();

// Gives every input opened on this thread while it lives one fresh interrupt that takes the
// thread's check (avMedia_SetInterruptCheck); a scope inside another keeps the outer one.
class InputInterruptScope {
public:
    InputInterruptScope();
    ~InputInterruptScope();
    InputInterruptScope(const InputInterruptScope&) = delete;
    InputInterruptScope& operator=(const InputInterruptScope&) = delete;
    const std::shared_ptr<InputInterrupt>& interrupt() const { return interrupt_; }

private:
    std::shared_ptr<InputInterrupt> interrupt_;
    bool outer_ = false;
};

// How long an open waits for its first answer: FFmpeg's "rw_timeout" when the caller gave
// one (microseconds), else 10 s. Reads after the open have no limit of ours; the owner's
// stop ends them.
constexpr int64_t kOpenTimeLimitMicros = 10 * 1000000LL;
int64_t openTimeLimitMicros(const char* rwTimeoutOption);

// Sets the check that later parses on this thread hand to their inputs; null clears it.
void setThreadInterruptCheck(int (*check)(void*), void* opaque);
