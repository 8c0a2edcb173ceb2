// Helpers of the option-layer suite: run a command line, catch what FFmpeg's log and the
// listings print, see what each input was opened with, and put every process-wide
// setting an input string may change back afterwards.
#pragma once

#include "options/FnOptions.h"

#include "TestMedia.h"
#include "avMediaInput.h"

#include <Rezorez.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace fnt {

struct FfLine {
    int level;
    std::string text;
};

// Collects FFmpeg's log messages, each formatted on its own (one capture at a time).
class FfLog {
public:
    FfLog() {
        // The pointer is set before the callback is installed, so the first message already finds
        // its collector.
        std::lock_guard<std::mutex> lock(mutex());
        current() = this;
        av_log_set_callback(&FfLog::callback);
    }
    ~FfLog() {
        // The default callback goes back first, whichever one a parse has installed meanwhile. A
        // message still inside callback() on another thread then either appends before the lock is
        // taken here or finds null and is dropped.
        av_log_set_callback(av_log_default_callback);
        std::lock_guard<std::mutex> lock(mutex());
        current() = nullptr;
    }
    FfLog(const FfLog&) = delete;
    FfLog& operator=(const FfLog&) = delete;

    // Returns a copy made under the mutex, so a caller can walk it while other threads keep
    // logging.
    std::vector<FfLine> lines() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines_;
    }
    // Every message joined, as a console would show them.
    std::string text() const {
        std::string all;
        for (const FfLine& l : lines())
            all += l.text;
        return all;
    }
    // INT_MIN means any level. The whole message has to match, newline included; text that was
    // logged in two calls is found by contains(), which searches the joined messages.
    bool has(const std::string& text, int level = INT_MIN) const {
        for (const FfLine& l : lines())
            if (l.text == text && (level == INT_MIN || l.level == level))
                return true;
        return false;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static FfLog*& current() {
        static FfLog* c = nullptr;
        return c;
    }
    // FFmpeg leaves level filtering to the callback, and this one does none, so messages above
    // av_log_get_level() are recorded too.
    static void callback(void*, int level, const char* format, va_list args) {
        // A message over 4095 characters is cut by vsnprintf. The buffer is on the stack, so
        // formatting needs no lock.
        char buf[4096];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(buf, sizeof buf, format, copy);
        va_end(copy);
        std::lock_guard<std::mutex> lock(mutex());
        if (current())
            current()->lines_.push_back({level, buf});
    }
    std::vector<FfLine> lines_;
};

// What the listings and the help printer write, while alive.
class Output {
public:
    Output() : file_(open_memstream(&buf_, &size_)) { fnopt_SetOutput(file_); }
    ~Output() {
        // The option layer lets go of the stream before it is closed. fclose() updates buf_ a last
        // time, and that memory is the caller's to free.
        fnopt_SetOutput(nullptr);
        std::fclose(file_);
        std::free(buf_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    std::string text() {
        // open_memstream brings buf_ and size_ up to date on a flush or close, so reading them
        // without this could miss the latest output.
        std::fflush(file_);
        return std::string(buf_ ? buf_ : "", size_);
    }
    // Splits at newlines without an empty tail: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps
    // the empty line in the middle.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        const std::string all = text();
        size_t start = 0;
        while (start < all.size()) {
            const size_t end = all.find('\n', start);
            out.push_back(all.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return out;
    }

private:
    // Has to stay above file_, like size_: members are initialised in this order, and
    // open_memstream is handed both addresses.
    char* buf_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

// A deep copy of what one input was opened with.
struct SeenSpec {
    std::string spec;
    // Of str, i64, dbl and i, the one that the copying function fills holds the value; the others
    // keep their defaults.
    std::string str;
    int64_t i64 = 0;
    double dbl = 0;
    int i = 0;
};
// Owns its strings and lists, so a test can read it after the parse whatever became of the
// parameters.
struct SeenInput {
    std::string description;
    int64_t startTime = 0;
    std::string format;
    // Tells a null format name from an empty one, which format alone cannot.
    bool hasFormat = false;
    int64_t inputTsOffset = 0;
    int rateEmu = 0;
    std::vector<SeenSpec> codecNames, audioChannels, audioSampleRates, frameRates, frameSizes,
        frameFormats, tsScales, dumpAttachment, codecTags, topFieldFirst, maxFrames, metadata,
        filters, bitstreamFilters;
    std::vector<std::pair<std::string, std::string>> codecOpts, formatOpts;
};

// Copies a list, taking each value with get(value union, SeenSpec to fill).
template <typename Get> std::vector<SeenSpec> copyList(const FnSpecifierOptList& l, Get get) {
    std::vector<SeenSpec> out;
    for (int i = 0; i < l.count; ++i) {
        SeenSpec s;
        // A std::string cannot be built from null, so the specifier has to point to text even for
        // an option given without one.
        s.spec = l.opts[i].specifier;
        get(l.opts[i], s);
        out.push_back(s);
    }
    return out;
}
inline std::vector<SeenSpec> texts(const FnSpecifierOptList& l) {
    return copyList(l,
                    [](const FnSpecifierOpt& o, SeenSpec& s) { s.str = o.u.str ? o.u.str : ""; });
}
inline std::vector<SeenSpec> ints(const FnSpecifierOptList& l) {
    return copyList(l, [](const FnSpecifierOpt& o, SeenSpec& s) { s.i = o.u.i; });
}
inline std::vector<SeenSpec> int64s(const FnSpecifierOptList& l) {
    return copyList(l, [](const FnSpecifierOpt& o, SeenSpec& s) { s.i64 = o.u.i64; });
}
inline std::vector<SeenSpec> doubles(const FnSpecifierOptList& l) {
    return copyList(l, [](const FnSpecifierOpt& o, SeenSpec& s) { s.dbl = o.u.dbl; });
}
inline std::vector<std::pair<std::string, std::string>> entries(const AVDictionary* d) {
    std::vector<std::pair<std::string, std::string>> out;
    const AVDictionaryEntry* e = nullptr;
    // Passing the last entry back continues behind it; null starts at the front and also ends the
    // loop.
    while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
        out.emplace_back(e->key, e->value);
    return out;
}
inline std::string dictValue(const std::vector<std::pair<std::string, std::string>>& d,
                             const std::string& key) {
    for (const auto& [k, v] : d)
        if (k == key)
            return v;
    return "<none>";
}

// Records every open and hands it on to the real engine.
class SeenInputs {
public:
    SeenInputs() {
        current() = this;
        fnopt_SetInputOpener(&SeenInputs::open);
    }
    ~SeenInputs() {
        // The opener is reset before the pointer, so no open is routed here once current() is
        // null.
        fnopt_SetInputOpener(nullptr);
        current() = nullptr;
    }
    SeenInputs(const SeenInputs&) = delete;
    SeenInputs& operator=(const SeenInputs&) = delete;
    std::vector<SeenInput> inputs;

private:
    static SeenInputs*& current() {
        static SeenInputs* c = nullptr;
        return c;
    }
    // Copies the parameters before handing them on, so the record exists even when the engine then
    // fails to open the input.
    static avMediainputfile* open(const char* description, FnInputParams* p) {
        SeenInput s;
        s.description = description;
        s.startTime = p->startTime;
        s.hasFormat = p->formatName != nullptr;
        s.format = p->formatName ? p->formatName : "";
        s.inputTsOffset = p->inputTsOffset;
        s.rateEmu = p->rateEmu;
        s.codecNames = texts(p->codecNames);
        s.audioChannels = ints(p->audioChannels);
        s.audioSampleRates = ints(p->audioSampleRates);
        s.frameRates = texts(p->frameRates);
        s.frameSizes = texts(p->frameSizes);
        s.frameFormats = texts(p->frameFormats);
        s.tsScales = doubles(p->tsScales);
        s.dumpAttachment = texts(p->dumpAttachment);
        s.codecTags = texts(p->codecTags);
        s.topFieldFirst = ints(p->topFieldFirst);
        s.maxFrames = int64s(p->maxFrames);
        s.metadata = texts(p->metadata);
        s.filters = texts(p->filters);
        s.bitstreamFilters = texts(p->bitstreamFilters);
        s.codecOpts = entries(p->codecOpts);
        s.formatOpts = entries(p->formatOpts);
        if (current())
            current()->inputs.push_back(s);
        return avMedia_ParseInputFile(description, p);
    }
};

// Runs one command line; word 0 is the program name.
inline int parse(std::vector<std::string> words) {
    // The pointers lead into words, which is this function's own copy: writable, null-terminated
    // and alive until the call returns.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // Closes the array as main()'s argv is closed, without being counted: two words give a count
    // of 2 and three pointers.
    argv.push_back(nullptr);
    return fnopt_ParseArguments(static_cast<int>(words.size()), argv.data());
}

inline std::string clip() {
    return mp::test::mediaPath("h264_aac.mp4");
}

// Every test starts from an empty parse state and leaves FFmpeg's and Rezorez's
// process-wide settings as it found them.
class OptionLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnopt_ReleaseAll(0);
        level_ = av_log_get_level();
    }
    void TearDown() override {
        fnopt_ReleaseAll(0);
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(level_);
        // -1 returns to detected flags and INT_MAX is libavutil's default limit; a forced value
        // would otherwise reach the tests that follow.
        av_force_cpu_flags(-1);
        av_max_alloc(INT_MAX);
        SetLogfile(nullptr);
        SetLogLevel(1);
    }
    int level_ = AV_LOG_INFO;
};

} // namespace fnt
