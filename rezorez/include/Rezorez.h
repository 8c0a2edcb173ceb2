// Rezorez: the logging library of the media libraries.
// Lines go to the file named by SetLogfile, or to standard error until then.
#pragma once

#define REZOREZ_API __attribute__((visibility("default")))

extern "C" {

// level: 1 information, 2 error. Safe to call from any thread.
REZOREZ_API void Log(const char* tag, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Appends to the file at path from now on; null or an unopenable path goes back to stderr.
REZOREZ_API void SetLogfile(const char* path);

// Lines below this level are dropped (1 keeps everything).
REZOREZ_API void SetLogLevel(int level);

// Test hook: while set, every line that passes the level goes to the hook instead of
// being written. The text has no trailing newline.
typedef void (*RezorezCaptureHook)(void* context, const char* tag, int level, const char* text);
REZOREZ_API void RezorezSetCaptureHook(RezorezCaptureHook hook, void* context);
}
