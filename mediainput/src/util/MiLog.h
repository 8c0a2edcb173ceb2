#pragma once

// The engine's log lines: tag names the component, level 1 is information, 2 an error.
enum MiLogLevel { MI_LOG_INFO = 1, MI_LOG_ERROR = 2 };

void miLog(const char* tag, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// True when the host asked FFmpeg for verbose messages; the engine's own notes meant for
// debugging are written only then.
bool miLogVerbose();
