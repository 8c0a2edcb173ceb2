#include "MiLog.h"

#include <Rezorez.h>

#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

void miLog(const char* tag, int level, const char* format, ...) {
    // The engine binds only Log, SetLogfile and SetLogLevel of the logging library, so the
    // line is formatted here and handed over as one finished text.
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string big;
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<size_t>(n));
        std::vsnprintf(&big[0], big.size() + 1, format, again);
    }
    va_end(again);
    va_end(args);
    if (n < 0)
        return;
    Log(tag, level, "%s", big.empty() ? small : big.c_str());
}

bool miLogVerbose() {
    return av_log_get_level() >= AV_LOG_VERBOSE;
}
