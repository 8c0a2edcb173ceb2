#pragma once

// The wall clock of a preview. The controller and its threads read time only through
// it, so the timing rules can be driven by a hand-set clock in tests.

#include <cstdint>

class IPlayClock {
public:
    virtual ~IPlayClock() = default;
    virtual int64_t nowMicros() const = 0;
    double nowSeconds() const { return static_cast<double>(nowMicros()) * 0.000001; }
};

// FFmpeg's monotonic clock; shared by every preview.
IPlayClock& systemPlayClock();
