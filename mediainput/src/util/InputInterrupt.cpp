#include "InputInterrupt.h"

#include <cerrno>
#include <cstdlib>

namespace {

thread_local std::shared_ptr<InputInterrupt> t_current;
thread_local int (*t_check)(void*) = nullptr;
thread_local void* t_opaque = nullptr;

} // namespace

std::shared_ptr<InputInterrupt> currentInputInterrupt() {
    return t_current;
}

InputInterruptScope::InputInterruptScope() {
    if (t_current) {
        interrupt_ = t_current;
        outer_ = true;
        return;
    }
    interrupt_ = std::make_shared<InputInterrupt>();
    interrupt_->check = t_check;
    interrupt_->opaque = t_opaque;
    t_current = interrupt_;
}

InputInterruptScope::~InputInterruptScope() {
    if (!outer_)
        t_current.reset();
}

int64_t openTimeLimitMicros(const char* rwTimeoutOption) {
    if (rwTimeoutOption && *rwTimeoutOption) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(rwTimeoutOption, &end, 10);
        if (end && *end == '\0' && errno == 0 && v > 0)
            return v;
    }
    return kOpenTimeLimitMicros;
}

void setThreadInterruptCheck(int (*check)(void*), void* opaque) {
    t_check = check;
    t_opaque = check ? opaque : nullptr;
}
