#include "MiLog.h"

#include <Rezorez.h>

#include <cstdarg>

void miLog(const char* tag, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(tag, level, format, args);
    va_end(args);
}
