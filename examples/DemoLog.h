#pragma once

// How much of the libraries' logging a demo shows: warnings and errors, and the engine's
// information lines (one per stream metadata key and the like) only when asked for with
// --verbose or MP_DEMO_VERBOSE in the environment.

#include <Rezorez.h>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

// Takes --verbose out of argv (so the demo reads the rest as before) and sets the levels.
inline void demoLogLevels(int& argc, char** argv) {
    bool verbose = std::getenv("MP_DEMO_VERBOSE") != nullptr;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--verbose"))
            verbose = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (verbose)
        return;
    SetLogLevel(2); // the logging library's lowest level above information
    av_log_set_level(AV_LOG_WARNING);
}
