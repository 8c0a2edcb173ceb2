#pragma once

// Owned FFmpeg collectors and the groups of one split, shared by the parser and the
// handlers of the option table.

#include "options/FnOptions.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// An AVDictionary that frees itself.
class FnDict {
public:
    FnDict() = default;
    ~FnDict() { av_dict_free(&d_); }
    FnDict(FnDict&& o) noexcept : d_(std::exchange(o.d_, nullptr)) {}
    FnDict& operator=(FnDict&& o) noexcept {
        if (this != &o) {
            av_dict_free(&d_);
            d_ = std::exchange(o.d_, nullptr);
        }
        return *this;
    }
    FnDict(const FnDict&) = delete;
    FnDict& operator=(const FnDict&) = delete;

    AVDictionary** addr() { return &d_; }
    AVDictionary* get() const { return d_; }
    int count() const { return av_dict_count(d_); }
    void reset() { av_dict_free(&d_); }

private:
    AVDictionary* d_ = nullptr;
};

struct FnSwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct FnSwrFree {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
using FnSwsHandle = std::unique_ptr<SwsContext, FnSwsFree>;
using FnSwrHandle = std::unique_ptr<SwrContext, FnSwrFree>;

// The options that no row knows, gathered until a group closes.
struct FnCollectors {
    FnDict codecOpts;
    FnDict formatOpts;
    FnSwsHandle sws;
    FnSwrHandle swr;
    // Makes the scaler and resampler objects when they are missing; false when FFmpeg
    // could not.
    bool ensure();
    void clear();
};

struct FnQueuedOption {
    const FnOptionRow* row;
    std::string name; // as written, without the '-'
    const char* arg;  // points into the words or at a constant; null for an exit row's
                      // missing argument
};

struct FnGroupDef {
    const char* name;
    const char* separator; // null: closed by a file name
};

class FnArgGroup {
public:
    const FnGroupDef* def = nullptr;
    std::string file;
    std::vector<FnQueuedOption> opts;
    FnCollectors collected;
};

// Routes into the group's own dictionaries through collectors that start empty; the
// process-wide collectors are left as they were. Same results as fnopt_RouteLibraryOption.
int fnopt_RouteIntoGroup(FnArgGroup* group, const char* name, const char* arg);
