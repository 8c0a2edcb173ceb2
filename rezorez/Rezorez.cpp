#include "Rezorez.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/time.h>

namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    int level = 1;
    RezorezCaptureHook hook = nullptr;
    void* hookContext = nullptr;
    int hookCalls = 0;                 // hooks running now, called outside the lock
    std::condition_variable hooksIdle; // a replaced hook's context may go once this is 0
};

// Depth of hook calls on this thread: a hook that replaces the hook must not wait for itself.
thread_local int t_hookDepth = 0;

LogState& state() {
    static LogState* s = new LogState; // never destroyed: threads may log during exit
    return *s;
}

std::string formatText(const char* format, va_list args) {
    if (!format)
        return std::string();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_copy(copy, args);
    vsnprintf(&big[0], big.size(), format, copy);
    va_end(copy);
    big.resize(static_cast<size_t>(n));
    return big;
}

void logLine(const char* tag, int level, const char* format, va_list args) {
    LogState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (level < s.level)
            return;
    }
    std::string text = formatText(format, args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const char* safeTag = tag ? tag : "";

    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.hook) {
        // Called without the lock, so that a hook may log or change the hook itself.
        const RezorezCaptureHook hook = s.hook;
        void* const context = s.hookContext;
        ++s.hookCalls;
        lock.unlock();
        ++t_hookDepth;
        hook(context, safeTag, level, text.c_str());
        --t_hookDepth;
        lock.lock();
        if (--s.hookCalls == 0)
            s.hooksIdle.notify_all();
        return;
    }
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    FILE* out = s.file ? s.file : stderr;
    fprintf(out, "%s.%03ld [%s] %d: %s\n", stamp, static_cast<long>(tv.tv_usec / 1000), safeTag,
            level, text.c_str());
    fflush(out);
}

} // namespace

extern "C" {

void Log(const char* tag, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(tag, level, format, args);
    va_end(args);
}

void SetLogfile(const char* path) {
    FILE* file = path && *path ? fopen(path, "ae") : nullptr;
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file)
        fclose(s.file);
    s.file = file;
}

void SetLogLevel(int level) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.level = level;
}

void RezorezSetCaptureHook(RezorezCaptureHook hook, void* context) {
    LogState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The old hook's context may be freed after this returns: let running calls finish.
    if (t_hookDepth == 0)
        s.hooksIdle.wait(lock, [&s] { return s.hookCalls == 0; });
    s.hook = hook;
    s.hookContext = context;
}
}
