// A scripted stand-in for the DirectShow plug-in library: tests fill the script through
// fakeGraphsourceScript() and read back what the engine asked for.
#pragma once

#include "DShowPlugin.h"

#include <cstdint>

struct FakeGraphsourceScript {
    enum { kMaxStreams = 8, kMaxSeeks = 16 };
    // Answers.
    bool nullObject = false;
    bool incompleteOps = false; // a table without its seek operation
    int openResult = 1;
    int streamCountResult = 0;
    int defaultResult = 0;
    int defaultVideo = -1;
    int defaultAudio = -1;
    int infoResult[kMaxStreams] = {};
    int kinds[kMaxStreams] = {};
    void* blocks[kMaxStreams] = {};
    int subtype = DS_SUBTYPE_YUV420P;
    int seekableResult = 1;
    int64_t durationValue = 0;
    int runResult = 0;
    int seekResult = 0;
    DShowSample* samples = nullptr; // handed out in order, then null
    int sampleCount = 0;
    // What the engine did.
    int nextSample = 0;
    char openedPath[512] = {};
    int64_t seeks[kMaxSeeks] = {};
    int seekCount = 0;
    int runs = 0;
    int stops = 0;
    int released = 0;
    int created = 0;
    int destroyed = 0;
};

extern "C" {
typedef FakeGraphsourceScript* (*FakeGraphsourceScriptFn)();
}
#define FAKE_GRAPHSOURCE_SCRIPT "fakeGraphsourceScript"
