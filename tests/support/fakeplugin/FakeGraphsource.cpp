/*
 * Exports a C factory whose objects answer from one script shared by the whole library. The
 * factory picks an operation table for each new object, and the functions in that table read their
 * answers from the script and count calls in it. The object itself holds nothing but the table
 * pointer, so two objects alive at once share the same answers, sample cursor and counters.
 */
#include "FakeGraphsource.h"

#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakeGraphsourceScript g_script;

struct FakeObject : DShowPluginObject {};

int doOpen(DShowPluginObject*, const char* path) {
    // The copy stops one byte short of the array, so the zero from the script's initializer stays
    // as terminator; longer paths are cut to 511 characters.
    std::strncpy(g_script.openedPath, path, sizeof(g_script.openedPath) - 1);
    return g_script.openResult;
}
int doStreamCount(DShowPluginObject*) {
    return g_script.streamCountResult;
}
int doStreamInfo(DShowPluginObject*, int position, int* kind, void** block) {
    if (position < 0 || position >= FakeGraphsourceScript::kMaxStreams)
        return -1;
    *kind = g_script.kinds[position];
    *block = g_script.blocks[position];
    return g_script.infoResult[position];
}
int doDefaultStreams(DShowPluginObject*, int* video, int* audio) {
    *video = g_script.defaultVideo;
    *audio = g_script.defaultAudio;
    return g_script.defaultResult;
}
int doVideoSubtype(DShowPluginObject*, int* subtype, int* a, int* b) {
    *subtype = g_script.subtype;
    *a = *b = 0;
    return 0;
}
int doSeekable(DShowPluginObject*) {
    return g_script.seekableResult;
}
int64_t doDuration(DShowPluginObject*) {
    return g_script.durationValue;
}
void doStop(DShowPluginObject*) {
    ++g_script.stops;
}
int doRun(DShowPluginObject*) {
    ++g_script.runs;
    return g_script.runResult;
}
int doSeek(DShowPluginObject*, int64_t position) {
    // The count goes on past the array: a 17th seek makes seekCount 17 while seeks keeps the first
    // 16 positions.
    if (g_script.seekCount < FakeGraphsourceScript::kMaxSeeks)
        g_script.seeks[g_script.seekCount] = position;
    ++g_script.seekCount;
    return g_script.seekResult;
}
void doGetSample(DShowPluginObject*, DShowSample** sample) {
    *sample = g_script.nextSample < g_script.sampleCount ? &g_script.samples[g_script.nextSample++]
                                                         : nullptr;
}
// Frees nothing, as the samples stay in the script's array; a null sample is accepted and not
// counted.
void doReleaseSample(DShowPluginObject*, DShowSample** sample) {
    if (*sample)
        ++g_script.released;
    *sample = nullptr;
}
void doDestroy(DShowPluginObject* self) {
    ++g_script.destroyed;
    delete static_cast<FakeObject*>(self);
}

// Filled by position, so the entries must follow the member order of DShowPluginOps; null marks
// operations this table does not offer.
const DShowPluginOps kOps = {
    nullptr,          doOpen,         doStreamCount,   doStreamInfo, nullptr,
    doDefaultStreams, doVideoSubtype, nullptr,         doSeekable,   doDuration,
    doStop,           doRun,          nullptr,         nullptr,      doSeek,
    nullptr,          doGetSample,    doReleaseSample, doDestroy,
};

DShowPluginOps incompleteOps() {
    DShowPluginOps ops = kOps;
    ops.seek = nullptr;
    return ops;
}
// Built at load time from kOps, which needs no run-time initialization and is therefore ready
// before.
const DShowPluginOps kIncompleteOps = incompleteOps();

} // namespace

FAKE_EXPORT void createDShowInputPlugin(DShowPluginObject** object) {
    if (g_script.nullObject) {
        *object = nullptr;
        return;
    }
    // Pairs with the delete in doDestroy, so the object goes away through its own table.
    auto* o = new FakeObject();
    o->ops = g_script.incompleteOps ? &kIncompleteOps : &kOps;
    ++g_script.created;
    *object = o;
}

FAKE_EXPORT FakeGraphsourceScript* fakeGraphsourceScript() {
    return &g_script;
}
