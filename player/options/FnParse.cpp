// Splitting, grouping, storing and opening: the command-line half of the option layer,
// with the parse state it leaves behind and the bridge from FFmpeg's log to Rezorez.

#include "options/FnGroup.h"
#include "options/FnOptions.h"

#include "avMediaInput.h"

#include <Rezorez.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
#include <libavutil/cpu.h>
#include <libavutil/eval.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

namespace {

// Printf-style calls and the C string functions may not be given a null pointer, so optional
// strings pass through here first.
const char* orEmpty(const char* s) {
    return s ? s : "";
}

// index is the entry's position in the list at the time it was added; text is an own copy, so the
// caller's argument need not outlive the parse.
struct FnFilterGraphEntry {
    int index;
    std::string text;
};

// Everything one parse leaves behind. The streams of one input lie next to each other in
// inputStreams, in the order the inputs were opened, and FnInputEntry::firstStream says where they
// begin. The destructor closes no input: a state that holds inputs has to be released or moved
// into another one, or they stay open.
struct FnParseState {
    std::vector<FnInputEntry> inputs;
    std::vector<FnInputStreamEntry> inputStreams;
    std::vector<FnFilterGraphEntry> filterGraphs;
    FnCollectors collected;
    // True once inputs[0] was handed to a caller. It says nothing about the other inputs and goes
    // back to false when the list is released.
    bool firstTaken = false;
    int inputOnly = 0;
};

// A function-local static is built on first use, and that construction is thread-safe, so no
// static initialiser elsewhere can reach it too early.
FnParseState& sharedState() {
    static FnParseState s;
    return s;
}

// A parse that opens its inputs without the parse lock builds its state apart and hands
// it over at its end, so a parse or release meanwhile neither sees nor frees it.
thread_local FnParseState* t_ownState = nullptr;

// The accessors and the collectors go through here. On a thread inside a ParseScope they reach
// that parse's own state, while at the same moment another thread gets the shared one.
FnParseState& state() {
    return t_ownState ? *t_ownState : sharedState();
}

// With three inputs, the first one taken and closeInputs 0, this closes inputs 1 and 2 and leaves
// 0 open. With closeInputs 1 it closes all three, so whoever took the first must not use or close
// it afterwards.
void releaseInputs(FnParseState& s, int closeInputs) {
    s.collected.clear();
    for (size_t i = 0; i < s.inputs.size(); ++i) {
        // The first input belongs to whoever took it; every other one is ours to close.
        const bool handedOut = i == 0 && s.firstTaken;
        if (closeInputs || !handedOut)
            avMedia_CloseInputFile(s.inputs[i].file);
    }
    // The stream entries hold pointers borrowed from the inputs just closed, so both lists are
    // emptied together.
    s.inputs.clear();
    s.inputStreams.clear();
    s.filterGraphs.clear();
    s.firstTaken = false;
}

// Points this thread's state() at another record for the lifetime of the object. The destructor
// undoes it on every way out, exceptions included. It goes back to the shared state rather than to
// a previous scope, so scopes must not be nested.
class ParseScope {
public:
    explicit ParseScope(FnParseState* own) { t_ownState = own; }
    ~ParseScope() { t_ownState = nullptr; }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;
};

// Nothing in the library installs a signal handler, so nothing increments these; the
// interrupt check still reads them.
std::atomic<int> g_lastSignal{0};
std::atomic<int> g_signalCount{0};

// Atomic because it may be replaced while another thread parses. Null means the engine's own
// opener.
std::atomic<FnInputOpener> g_opener{nullptr};

// av_log_format_line keeps this between the lines of one thread.
thread_local int t_printPrefix = 1;

// closeGroup tells input from output by the address of these objects, so pass the constants
// themselves and not copies of them. A separator is compared with the word after its dash; a null
// one means that no option word starts such a group.
const FnGroupDef kOutputGroup = {"output file", nullptr};
const FnGroupDef kInputGroup = {"input file", "i"};
const FnGroupDef kGlobalGroup = {"global", nullptr};

// What splitting produces. Global options gather in one group wherever they stand on the line.
// Per-file options wait in pending until a file name closes the group, so they belong to the file
// that follows them. The inputs keep command-line order.
struct FnSplitContext {
    FnSplitContext() { global.def = &kGlobalGroup; }
    FnArgGroup global;
    size_t outputCount = 0;
    std::vector<FnArgGroup> inputs;
    FnArgGroup pending;
};

// A row with any one of the three per-file bits waits for the next file. The name is kept as
// typed, with its specifier or "no" prefix, because fnopt_StoreValue reads the specifier from it.
// The argument stays a plain pointer into argv or to a literal, so argv must outlive the applying
// of the groups.
void queueOption(FnSplitContext& sc, const FnOptionRow* row, const char* name, const char* arg) {
    const bool perFile = row->flags & (FNOPT_PERFILE | FNOPT_OFFSET | FNOPT_SPEC);
    FnArgGroup& g = perFile ? sc.pending : sc.global;
    g.opts.push_back({row, name, arg});
}

// Moves the pending group and the collectors into the input list. Output groups are
// never applied, so their options and collectors are dropped at once. The scaler and
// resampler objects are made again only when an option needs them.
void closeGroup(FnSplitContext& sc, const FnGroupDef* def, const char* file) {
    // Library options met since the last file name were put here while splitting. Taking them now
    // ties them to this file and leaves an empty collector for the next one.
    FnCollectors& c = state().collected;
    if (def != &kInputGroup) {
        sc.pending.opts.clear();
        c.clear();
        ++sc.outputCount;
        return;
    }
    FnArgGroup g = std::move(sc.pending);
    // A moved-from group is valid but has no promised content, so it is replaced by a fresh one
    // before more options are queued.
    sc.pending = FnArgGroup{};
    g.def = def;
    g.file = file;
    g.collected = std::move(c);
    c = FnCollectors{};
    sc.inputs.push_back(std::move(g));
}

// Compares up to the first colon, so "codec:v" has length 5 and matches a row named "codec".
// Comparing the lengths first keeps "code" or "codecs" from matching it by prefix.
bool rowNameMatches(const char* rowName, const char* name) {
    const char* colon = std::strchr(name, ':');
    const size_t len = colon ? static_cast<size_t>(colon - name) : std::strlen(name);
    return std::strlen(rowName) == len && !std::strncmp(rowName, name, len);
}

// Sorts the words into groups without storing any table option yet. Each word is tried as a file
// name, as "-i", as a table row, as a library option and last as a negated boolean. The order
// matters: a row hides a library option of the same name, and a library option that starts with
// "no" wins over the negation. Library options are the exception to the delay, as they go into the
// collectors at once.
int splitArguments(FnSplitContext& sc, int argc, char** argv) {
    av_log(nullptr, AV_LOG_DEBUG, "Splitting the commandline.\n");
    // Word 0 is the program name. A null pointer before argc also ends the loop.
    int i = 1;
    while (i < argc && argv[i]) {
        const char* word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        av_log(nullptr, AV_LOG_DEBUG, "Reading option '%s' ...", word);
        // A lone "-" has no option name behind it and counts as an output name, like any word
        // without a dash.
        if (word[0] != '-' || !word[1]) {
            closeGroup(sc, &kOutputGroup, word);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s.\n", kOutputGroup.name);
            ++i;
            continue;
        }
        const char* name = word + 1;
        // The whole word has to be "-i"; with a specifier behind it, it goes on to the table
        // lookup instead.
        if (!std::strcmp(name, kInputGroup.separator)) {
            if (!next) {
                av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", name);
                return AVERROR(EINVAL);
            }
            closeGroup(sc, &kInputGroup, next);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s with argument '%s'.\n", kInputGroup.name,
                   next);
            i += 2;
            continue;
        }
        if (const FnOptionRow* row = fnopt_FindRow(name)) {
            // The value for a row that takes no argument, so a bare boolean flag stores 1.
            const char* arg = "1";
            int used = 1;
            // Exit rows may take the next word as their topic but do not require one, so arg can
            // be null here. Counting two words is harmless at the end of the line: with argc 2 and
            // i 1, i becomes 3 and the loop stops.
            if (row->flags & FNOPT_EXIT) {
                arg = next;
                used = 2;
            } else if (row->flags & FNOPT_HAS_ARG) {
                if (!next) {
                    av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", name);
                    return AVERROR(EINVAL);
                }
                arg = next;
                used = 2;
            }
            queueOption(sc, row, name, arg);
            av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument '%s'.\n",
                   row->name, orEmpty(row->help), orEmpty(arg));
            i += used;
            continue;
        }
        // Library options need a value, so the last word on the line cannot be one.
        if (next) {
            const int ret = fnopt_RouteLibraryOption(name, next);
            if (ret >= 0) {
                av_log(nullptr, AV_LOG_DEBUG, " matched as AVOption '%s' with argument '%s'.\n",
                       name, next);
                i += 2;
                continue;
            }
            // Just "not found" lets the word go on to the "no" test. Any other error means that a
            // library knew the option but could not take it, and that ends the split.
            if (ret != AVERROR_OPTION_NOT_FOUND) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing option '%s' with argument '%s'.\n",
                       name, next);
                return ret;
            }
        }
        if (name[0] == 'n' && name[1] == 'o') {
            const FnOptionRow* row = fnopt_FindRow(name + 2);
            // "-nofoo" stores 0 through the row "foo", and this works for boolean rows alone,
            // since other rows have no off value.
            if (row && (row->flags & FNOPT_BOOL)) {
                queueOption(sc, row, name, "0");
                av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument 0.\n",
                       row->name, orEmpty(row->help));
                ++i;
                continue;
            }
        }
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'.\n", name);
        return AVERROR_OPTION_NOT_FOUND;
    }
    // Per-file options after the last file name have no file to apply to, so they are reported and
    // dropped. Global options written there sit in their own group and still count.
    if (!sc.pending.opts.empty() || state().collected.codecOpts.count() ||
        state().collected.formatOpts.count())
        av_log(nullptr, AV_LOG_WARNING, "Trailing options were found on the commandline.\n");
    sc.pending.opts.clear();
    av_log(nullptr, AV_LOG_DEBUG, "Finished splitting the commandline.\n");
    return 0;
}

// Stores the options in command-line order, so for a plain field the last one given wins. Stops at
// the first result that is not 0: a negative error, or kFnParseExit after an exit row. For the
// global group o is null, and fnopt_StoreValue then refuses rows that write into a file record.
int applyGroup(FnArgGroup& g, FnFileOptions* o) {
    av_log(nullptr, AV_LOG_DEBUG, "Parsing a group of options: %s %s.\n", g.def->name,
           g.file.c_str());
    for (const FnQueuedOption& q : g.opts) {
        av_log(nullptr, AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", q.name.c_str(),
               orEmpty(q.row->help), orEmpty(q.arg));
        const int ret = fnopt_StoreValue(o, q.row, q.name.c_str(), q.arg);
        if (ret != 0)
            return ret;
    }
    av_log(nullptr, AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
    return 0;
}

// Names a dump may be written to: plain local paths, or "file:" addresses. Another
// protocol in an input string must not decide where the layer writes.
bool isLocalTarget(const char* name) {
    // "file:a.ttf" and "a.ttf" pass. A name with a colon anywhere and no leading "file:" is
    // refused.
    return !std::strchr(name, ':') || !std::strncmp(name, "file:", 5);
}

// Returns 0 when the caller may open the target for writing. Overwrite set without neverOverwrite
// skips the look at the disk. In the other cases an existing file gives an error.
int checkOverwrite(const FnGlobals& g, const char* name, const char* url) {
    if (g.overwrite && !g.neverOverwrite)
        return 0;
    // With flags 0 this asks about existence alone and gives 0 when the file is there.
    if (avio_check(url, 0) != 0)
        return 0; // not there
    // Both ways out return the same code; the settings choose which message is logged.
    if (!g.stdinInteraction || (g.neverOverwrite && !g.overwrite)) {
        av_log(nullptr, AV_LOG_FATAL, "File '%s' already exists. Exiting.\n", name);
        return AVERROR(EINVAL);
    }
    // Never asks on standard input: an existing file without -y is kept.
    av_log(nullptr, AV_LOG_FATAL, "Not overwriting - exiting\n");
    return AVERROR(EINVAL);
}

// Writes the extradata of one stream to a local file. A stream without extradata is a warning and
// counts as success, so it does not stop the remaining streams. The name comes from the option if
// it gives one, else from the stream's "filename" tag. The tag is cut to its last part, while a
// folder given in the option is kept.
int dumpAttachment(const FnGlobals& globals, int fileIndex, const avMediaInputStream* st,
                   const char* target) {
    if (st->extradataSize <= 0 || !st->extradata) {
        av_log(nullptr, AV_LOG_WARNING, "No extradata to dump in stream #%d:%d.\n", fileIndex,
               st->index);
        return 0;
    }
    std::string name = orEmpty(target);
    if (name.empty()) {
        // A name from the file itself may only name a file in the current folder.
        const AVDictionaryEntry* e = av_dict_get(st->metadata, "filename", nullptr, 0);
        if (e && e->value) {
            name = e->value;
            // Both kinds of slash count whatever the platform, so "fonts/x\a.ttf" becomes "a.ttf".
            const size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos)
                name.erase(0, slash + 1);
            // Two dots anywhere refuse the name, so "a..b.ttf" is turned down as well.
            if (name.find("..") != std::string::npos) {
                av_log(nullptr, AV_LOG_FATAL, "Refusing the attachment name '%s'.\n", e->value);
                return AVERROR(EINVAL);
            }
        }
    }
    if (name.empty()) {
        av_log(nullptr, AV_LOG_FATAL,
               "No filename specified and no 'filename' tagin stream #%d:%d.\n", fileIndex,
               st->index);
        return AVERROR(EINVAL);
    }
    // Checked for names from the option and from the tag alike, and before anything touches the
    // disk.
    if (!isLocalTarget(name.c_str())) {
        av_log(nullptr, AV_LOG_FATAL, "Could not open file %s for writing.\n", name.c_str());
        return AVERROR(EINVAL);
    }
    // Naming the protocol outright leaves FFmpeg nothing to guess from the name: "a.ttf" becomes
    // "file:a.ttf". A name that already has the prefix is left as it is, so it is not doubled.
    const std::string url = std::strncmp(name.c_str(), "file:", 5) ? "file:" + name : name;
    const int ret = checkOverwrite(globals, name.c_str(), url.c_str());
    if (ret < 0)
        return ret;
    AVIOContext* out = nullptr;
    const AVIOInterruptCB interrupt = {&fnopt_InterruptCheck, nullptr};
    if (avio_open2(&out, url.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr) < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Could not open file %s for writing.\n", name.c_str());
        return AVERROR(EINVAL);
    }
    avio_write(out, st->extradata, st->extradataSize);
    avio_flush(out);
    avio_closep(&out);
    return 0;
}

// Lends the options to the engine for the call only: every pointer stays ours.
void fillInputParams(FnInputParams& p, const FnFileOptions& o, const FnArgGroup* g) {
    p = FnInputParams{};
    p.startTime = o.startTime;
    p.formatName = o.format;
    p.codecNames = o.codecNames;
    p.audioChannels = o.audioChannels;
    p.audioSampleRates = o.audioSampleRates;
    p.frameRates = o.frameRates;
    p.frameSizes = o.frameSizes;
    p.frameFormats = o.frameFormats;
    p.inputTsOffset = o.inputTsOffset;
    p.rateEmu = o.rateEmu;
    p.tsScales = o.tsScales;
    p.dumpAttachment = o.dumpAttachment;
    p.metadata = o.metadata;
    p.maxFrames = o.maxFrames;
    p.bitstreamFilters = o.bitstreamFilters;
    p.codecTags = o.codecTags;
    p.sampleFormats = o.sampleFormats;
    p.qscale = o.qscale;
    p.forcedKeyFrames = o.forcedKeyFrames;
    p.forceFps = o.forceFps;
    p.frameAspectRatios = o.frameAspectRatios;
    p.rcOverrides = o.rcOverrides;
    p.intraMatrices = o.intraMatrices;
    p.topFieldFirst = o.topFieldFirst;
    p.metadataMap = o.metadataMap;
    p.presets = o.presets;
    p.copyInitialNonkeyframes = o.copyInitialNonkeyframes;
    p.copyPriorStart = o.copyPriorStart;
    p.filters = o.filters;
    p.fixSubDuration = o.fixSubDuration;
    p.passes = o.passes;
    p.passLogfiles = o.passLogfiles;
    // Without a group the two dictionaries keep the defaults set by the reset above.
    if (g) {
        p.formatOpts = g->collected.formatOpts.get();
        p.codecOpts = g->collected.codecOpts.get();
    }
}

// Opens one file and appends it and its streams to the current state. When lock is given it must
// be held on entry; it is let go for the opener call and taken again once that returns. Without
// it, a lock held by the caller stays held while the source answers. If a dump fails, the input is
// already listed and the next release deals with it.
int openInput(FnFileOptions& o, const char* file, std::unique_lock<std::mutex>* lock) {
    FnInputParams params;
    fillInputParams(params, o, o.group);
    const FnInputOpener opener = g_opener.load();
    // A source may take long to answer: other parses and releases go on meanwhile. What
    // this parse collected is its own (see ParseScope), the globals are kept as they were.
    const FnGlobals globals = g_fnGlobals;
    if (lock)
        lock->unlock();
    avMediainputfile* in = opener ? opener(file, &params) : avMedia_ParseInputFile(file, &params);
    if (lock)
        lock->lock();
    if (!in) {
        av_log(nullptr, AV_LOG_ERROR, "Can not parse the input file");
        return AVERROR(EINVAL);
    }
    // Looked up after the lock is held again. Both indexes are taken before anything is added, so
    // they are the positions the new entries will get.
    FnParseState& s = state();
    const int fileIndex = static_cast<int>(s.inputs.size());
    const int first = static_cast<int>(s.inputStreams.size());
    try {
        // The stream count starts at 0 and is set once all streams are in, so a failure halfway
        // leaves an entry that claims none of them.
        s.inputs.push_back({in, first, 0, o.rateEmu});
        for (int i = 0; i < in->streamCount; ++i) {
            avMediaInputStream* st = in->streams[i];
            s.inputStreams.push_back({fileIndex, st, 1, avMedia_GetReinitFilterFlag(st)});
        }
        s.inputs.back().streamCount = in->streamCount;
    } catch (const std::bad_alloc&) {
        // Tells who owns the input after a failed allocation. With fileIndex 2, a size still at 2
        // means that the entry was not added, so the input is closed here. A size of 3 means that
        // it is listed, and closing it here as well would make the release close it twice.
        if (static_cast<int>(s.inputs.size()) == fileIndex)
            avMedia_CloseInputFile(in);
        return AVERROR(ENOMEM);
    }
    for (int d = 0; d < o.dumpAttachment.count; ++d) {
        const FnSpecifierOpt& e = o.dumpAttachment.opts[d];
        for (int i = 0; i < in->streamCount; ++i) {
            // 1 means that the stream matches. Other results, negative ones included, skip the
            // stream.
            if (avMedia_CheckStreamSpecifier(in, in->streams[i], orEmpty(e.specifier)) != 1)
                continue;
            const int ret = dumpAttachment(globals, fileIndex, in->streams[i], e.u.str);
            if (ret < 0)
                return ret;
        }
    }
    return 0;
}

// Handles the groups one after another and stops at the first failure. Inputs opened before that
// stay in the state, for the caller's release to close.
int openFiles(std::vector<FnArgGroup>& groups, const char* kind,
              std::unique_lock<std::mutex>* lock) {
    for (FnArgGroup& g : groups) {
        // A fresh record per file, so no option carries over from one input to the next. It is
        // destroyed at the end of the round, after the engine call that borrowed from it.
        FnFileOptions o(&g);
        int ret = applyGroup(g, &o);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error parsing options for %s file %s.\n", kind,
                   g.file.c_str());
            return ret;
        }
        av_log(nullptr, AV_LOG_DEBUG, "Opening an %s file: %s.\n", kind, g.file.c_str());
        ret = openInput(o, g.file.c_str(), lock);
        // Kept for an output group that would come next; nothing here reads it.
        g_fnGlobals.carriedRecordingTime = o.recordingTime;
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error opening %s file %s.\n", kind, g.file.c_str());
            return ret;
        }
        av_log(nullptr, AV_LOG_DEBUG, "Successfully openened the file.\n");
    }
    return 0;
}

void logFailure(const char* prefix, int code) {
    char text[128];
    av_strerror(code, text, sizeof text);
    // The text goes in as an argument and not as the format, so a percent sign in it is not
    // interpreted.
    av_log(nullptr, AV_LOG_FATAL, "%s", prefix);
    av_log(nullptr, AV_LOG_FATAL, "%s\n", text);
}

} // namespace

// The scaler and resampler serve as holders for option values, and the 16x16 sizes and formats are
// there so that a scaler can be created at all. Calling again keeps existing objects and the
// options already set on them.
bool FnCollectors::ensure() {
    if (!sws)
        sws.reset(sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!swr)
        swr.reset(swr_alloc());
    return sws && swr;
}

void FnCollectors::clear() {
    codecOpts.reset();
    formatOpts.reset();
    sws.reset();
    swr.reset();
}

// Routes one option into a group whose own collectors were already moved out. The current
// collectors are set aside and an empty set catches the result, so options waiting for another
// file do not mix in. On success the two dictionaries are merged into the group, and a key it
// already has is replaced. With a null group the call just tells whether a library takes the
// option.
int fnopt_RouteIntoGroup(FnArgGroup* group, const char* name, const char* arg) {
    FnCollectors& c = state().collected;
    FnCollectors saved = std::move(c);
    c = FnCollectors{};
    int ret = fnopt_RouteLibraryOption(name, arg);
    if (ret >= 0 && group) {
        if (av_dict_copy(group->collected.codecOpts.addr(), c.codecOpts.get(), 0) < 0 ||
            av_dict_copy(group->collected.formatOpts.addr(), c.formatOpts.get(), 0) < 0)
            ret = AVERROR(ENOMEM);
    }
    // Reached on success and on failure alike, since the options set aside would otherwise be
    // lost.
    c = std::move(saved);
    return ret;
}

void fnopt_SetInputOpener(FnInputOpener opener) {
    g_opener.store(opener);
}

std::mutex& fnopt_ParseLock() {
    static std::mutex m;
    return m;
}

// The mutex is not recursive, so a thread that already holds the parse lock must call
// fnopt_ReleaseAll directly.
void fnopt_ReleaseLocked() {
    std::lock_guard<std::mutex> lock(fnopt_ParseLock());
    fnopt_ReleaseAll(0);
}

// The text -i "a b.mp4" gives the words -i and a b.mp4: the first ends at the blank at 2, the
// second runs from 4 up to the closing quote at 11. A quote counts at the start of a word alone,
// so a"b stays as it is. There is no escape character.
std::vector<std::string> fnopt_SplitInputString(const std::string& text) {
    std::vector<std::string> words;
    const size_t len = std::strlen(text.c_str()); // a NUL inside ends the string
    size_t pos = 0;
    while (pos < len) {
        while (pos < len && text[pos] == ' ')
            ++pos;
        size_t begin = pos;
        size_t end;
        if (pos < len && text[pos] == '"') {
            begin = pos + 1;
            end = text.find('"', begin);
        } else {
            end = text.find(' ', begin);
        }
        // An unclosed quote runs to the end of the text. The second test covers a NUL inside the
        // string, because find looks past it and may hit a blank beyond len.
        if (end == std::string::npos || end > len)
            end = len;
        words.push_back(text.substr(begin, end - begin));
        // Steps over the blank or the closing quote. A word may follow the quote directly, so "a"b
        // gives a and b.
        pos = end + 1;
    }
    return words;
}

namespace {
// Declared early because fnopt_ParseFirstInput calls it before its body; both unnamed namespaces
// in one source file are the same one.
int parseArguments(int argc, char** argv, std::unique_lock<std::mutex>* lock);
} // namespace

// Parses into a private state and publishes it at the end, because openInput drops the lock while
// a source answers. During that time another thread may release or parse without touching what is
// being built here. The returned input belongs to the caller.
avMediainputfile* fnopt_ParseFirstInput(const std::vector<std::string>& words) {
    std::vector<std::vector<char>> buffers;
    std::vector<char*> argv;
    buffers.reserve(words.size());
    for (const std::string& w : words) {
        // argv wants writable, terminated words, so each one is copied. Queued options point into
        // these copies, which live until the function returns.
        buffers.emplace_back(w.begin(), w.end());
        buffers.back().push_back('\0');
        argv.push_back(buffers.back().data());
    }
    argv.push_back(nullptr);
    std::unique_lock<std::mutex> lock(fnopt_ParseLock());
    // Runs before the ParseScope exists, so it empties the shared state and not the private one.
    fnopt_ReleaseAll(0);
    // Declared outside the inner block, so it outlives the scope that points at it and can be
    // moved from afterwards.
    FnParseState own;
    own.inputOnly = sharedState().inputOnly;
    int ret;
    {
        ParseScope scope(&own);
        ret = parseArguments(static_cast<int>(words.size()), argv.data(), &lock);
    }
    // What another parse left while this one opened gives way, as at any parse's start;
    // the globals this parse set stay.
    releaseInputs(sharedState(), 0);
    // Done after a failed parse too: inputs opened before the failure then sit in the shared list,
    // where the next release closes them.
    FnParseState& shared = sharedState();
    shared.inputs = std::move(own.inputs);
    shared.inputStreams = std::move(own.inputStreams);
    shared.filterGraphs = std::move(own.filterGraphs);
    shared.collected = std::move(own.collected);
    // The scope has ended, so this marks the first input as taken in the shared state. After a
    // failure nothing is marked, and a later release closes all that was opened. An exit row gives
    // 0 with an empty list, which also comes back as null.
    return ret >= 0 ? fnopt_TakeFirstInput() : nullptr;
}

namespace {

// Splits the whole line, applies the global options and then opens the inputs. A global option
// thus affects inputs that stand before it on the line. No exception leaves this function, since
// one caller is a C entry point; failures come back as negative codes. What was opened before a
// failure stays in the state.
int parseArguments(int argc, char** argv, std::unique_lock<std::mutex>* lock) {
    try {
        FnSplitContext sc;
        // A null argv counts as an empty command line and succeeds without inputs.
        int ret = argv ? splitArguments(sc, argc, argv) : 0;
        if (ret < 0) {
            logFailure("Error splitting the argument list: ", ret);
            return ret;
        }
        ret = applyGroup(sc.global, nullptr);
        // Help, version or a listing ran: that is a success, and no input is opened.
        if (ret == kFnParseExit)
            return 0;
        if (ret < 0) {
            logFailure("Error parsing global options: ", ret);
            return ret;
        }
        ret = openFiles(sc.inputs, "input", lock);
        if (ret < 0) {
            logFailure("Error opening input files: ", ret);
            return ret;
        }
        // Output groups are never applied: this layer only opens inputs.
        return 0;
    } catch (const std::bad_alloc&) {
        logFailure("Error opening input files: ", AVERROR(ENOMEM));
        return AVERROR(ENOMEM);
    } catch (...) {
        logFailure("Error opening input files: ", AVERROR_BUG);
        return AVERROR_BUG;
    }
}

} // namespace

extern "C" {

// Works on the current state and takes no lock itself. It also releases nothing first, so inputs
// from an earlier parse stay in front of the new ones unless fnopt_ReleaseAll was called before.
int fnopt_ParseArguments(int argc, char** argv) {
    return parseArguments(argc, argv, nullptr);
}

int fnopt_ReleaseAll(int closeInputs) {
    fnopt_ResetGlobals();
    releaseInputs(state(), closeInputs);
    return 0;
}

void fnopt_SetInputOnly(void) {
    state().inputOnly = 1;
}

int fnopt_InputCount(void) {
    return static_cast<int>(state().inputs.size());
}

// The pointer leads into a vector, so it holds only until the next parse or release.
const FnInputEntry* fnopt_InputAt(int index) {
    const FnParseState& s = state();
    if (index < 0 || index >= static_cast<int>(s.inputs.size()))
        return nullptr;
    return &s.inputs[static_cast<size_t>(index)];
}

// Calling again returns the same input. The mark protects it from a release with closeInputs 0;
// one with closeInputs 1 still closes it.
avMediainputfile* fnopt_TakeFirstInput(void) {
    FnParseState& s = state();
    if (s.inputs.empty())
        return nullptr;
    s.firstTaken = true;
    return s.inputs.front().file;
}

int fnopt_InputStreamCount(void) {
    return static_cast<int>(state().inputStreams.size());
}

// The index runs over the streams of all inputs. If the first input has 2 streams and the second
// 3, the second has firstStream 2 and its streams are at 2 to 4.
const FnInputStreamEntry* fnopt_InputStreamAt(int index) {
    const FnParseState& s = state();
    if (index < 0 || index >= static_cast<int>(s.inputStreams.size()))
        return nullptr;
    return &s.inputStreams[static_cast<size_t>(index)];
}

int fnopt_InterruptCheck(void*) {
    return g_signalCount.load() > 1;
}

// Reading a va_list uses it up, so both consumers get a copy of their own. The log level set in
// FFmpeg is applied inside the default callback, so error lines still reach Rezorez when that
// level silences the normal output.
void fnopt_LogBridge(void* context, int level, const char* format, va_list args) {
    va_list forDefault;
    va_copy(forDefault, args);
    av_log_default_callback(context, level, format, forDefault);
    va_end(forDefault);
    // Smaller numbers are more serious in FFmpeg: fatal (8) and error (16) go on, while warning
    // (24) stops here.
    if (level > AV_LOG_ERROR)
        return;
    // Longer messages are cut to fit, terminator included.
    char line[2048];
    va_list forLine;
    va_copy(forLine, args);
    av_log_format_line(context, level, format, forLine, line, sizeof line, &t_printPrefix);
    va_end(forLine);
    Log("FFMPEG-CTL", 2, "FFMPEG LOG LEVEL: %d, message: %s", level, line);
}

// Offers an option to the codec options, then to the format options, and to the scaler and
// resampler if neither knew it. Codec and format values are merely collected as text here, so a
// bad value shows up when the input is opened. Scaler and resampler values are checked at once.
int fnopt_RouteLibraryOption(const char* name, const char* arg) {
    if (!name || !arg)
        return AVERROR(EINVAL);
    // Besides being routed like other options, these two names raise the log level at once, so the
    // rest of the parse is logged in full.
    if (!std::strcmp(name, "debug") || !std::strcmp(name, "fdebug"))
        av_log_set_level(AV_LOG_DEBUG);
    char stripped[128];
    // Codec options are looked up without their stream specifier but stored with it: "b:v" is
    // searched as "b" and kept under "b:v".
    av_strlcpy(stripped, name, sizeof stripped);
    if (char* colon = std::strchr(stripped, ':'))
        *colon = '\0';

    // The fake-object flag allows a search in a class without an instance. The children flag
    // includes the private options of the single codecs and formats.
    const int search = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;
    const AVClass* codecClass = avcodec_get_class();
    const AVClass* formatClass = avformat_get_class();
    FnCollectors& c = state().collected;
    bool taken = false;
    const AVOption* o = av_opt_find(&codecClass, stripped, nullptr, 0, search);
    // Covers the old style with a media letter in front: "ab" is no codec option by itself, so "b"
    // is tried. The entry keeps the full name, letter included.
    if (!o && (name[0] == 'v' || name[0] == 'a' || name[0] == 's'))
        o = av_opt_find(&codecClass, stripped + 1, nullptr, 0, search);
    if (o) {
        // Flag options add up over repeated use: "+a" followed by "+b" is stored as "+a+b". For
        // other types the later value replaces the earlier one.
        const int flags = o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0;
        if (av_dict_set(c.codecOpts.addr(), name, arg, flags) < 0)
            return AVERROR(ENOMEM);
        taken = true;
    }
    // Searched even when the codec side took the option, as some names exist on both sides and
    // both then get the value. The full name is used here, so a name with a specifier is not
    // found.
    o = av_opt_find(&formatClass, name, nullptr, 0, search);
    if (o) {
        const int flags = o->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0;
        if (av_dict_set(c.formatOpts.addr(), name, arg, flags) < 0)
            return AVERROR(ENOMEM);
        if (taken)
            av_log(nullptr, AV_LOG_VERBOSE, "Routing %s to codec and muxer layer\n", name);
        taken = true;
    }
    if (taken)
        return 0;
    if (!c.ensure())
        return AVERROR(ENOMEM);
    // The scaler first, then the resampler: each object checks its own class.
    for (void* object : {static_cast<void*>(c.sws.get()), static_cast<void*>(c.swr.get())}) {
        if (!av_opt_find(object, name, nullptr, 0, search))
            continue;
        // A value the scaler refuses ends the routing; the resampler is not tried after that.
        const int ret = av_opt_set(object, name, arg, 0);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", name);
            return ret;
        }
        return 0;
    }
    return AVERROR_OPTION_NOT_FOUND;
}

// Checks in order that the whole text is a number, that it lies in the range and that it is whole
// for the two integer kinds. "12abc" fails on its tail and "1.5" on the whole-number test, while
// "10k" reads as 10000, since av_strtod knows unit suffixes. On failure *out is left alone.
int fnopt_ParseNumber(const char* name, const char* text, int kind, double min, double max,
                      double* out) {
    char* tail = nullptr;
    const char* t = orEmpty(text);
    const double d = av_strtod(t, &tail);
    const char* error = nullptr;
    if (!tail || *tail || tail == t) // nothing read is no number either
        error = "Expected number for %s but found: %s\n";
    else if (!(d >= min && d <= max) || (kind == FNOPT_INT64 && d >= 9223372036854775808.0))
        error = "The value for %s was %s which is not within %f - %f\n"; // NaN included
    else if (kind == FNOPT_INT64 && d != std::trunc(d))
        error = "Expected int64 for %s but found %s\n";
    else if (kind == FNOPT_INT && d != std::trunc(d))
        error = "Expected int for %s but found %s\n";
    if (error) {
        // The shorter messages do not use min and max; surplus printf arguments are ignored.
        av_log(nullptr, AV_LOG_FATAL, error, orEmpty(name), orEmpty(text), min, max);
        return AVERROR(EINVAL);
    }
    *out = d;
    return 0;
}

// As a duration, both "90" and "1:30" give 90000000. On failure *out is left alone.
int fnopt_ParseTime(const char* name, const char* text, int isDuration, int64_t* out) {
    int64_t us = 0;
    if (av_parse_time(&us, orEmpty(text), isDuration) < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Invalid %s specification for %s: %s\n",
               isDuration ? "duration" : "date", orEmpty(name), orEmpty(text));
        return AVERROR(EINVAL);
    }
    *out = us;
    return 0;
}

int fnopt_GrowArray(void** array, int elemSize, int* count, int newCount) {
    // Dividing avoids an overflow in the check itself. With 24-byte elements the limit is
    // 89478485, and a count that reaches it is refused, so the size in bytes stays within an int.
    if (elemSize <= 0 || newCount < 0 || newCount >= INT_MAX / elemSize) {
        av_log(nullptr, AV_LOG_ERROR, "Array too big.\n");
        return AVERROR(ENOMEM);
    }
    // The array never shrinks: a request it already covers succeeds without touching it.
    if (*count >= newCount)
        return 0;
    auto* grown = static_cast<uint8_t*>(
        av_realloc_array(*array, static_cast<size_t>(newCount), static_cast<size_t>(elemSize)));
    // After a failed reallocation the old block is still valid and *array still points to it, so
    // the caller keeps its elements.
    if (!grown) {
        av_log(nullptr, AV_LOG_ERROR, "Could not alloc buffer.\n");
        return AVERROR(ENOMEM);
    }
    // Clears the new tail alone. Going from 3 to 4 elements of 16 bytes clears bytes 48 to 63.
    std::memset(grown + static_cast<size_t>(*count) * static_cast<size_t>(elemSize), 0,
                static_cast<size_t>(newCount - *count) * static_cast<size_t>(elemSize));
    *array = grown;
    *count = newCount;
    return 0;
}

} // extern "C"

// The first matching row wins, so table order decides between equal names. Returns null when no
// row matches; name itself must not be null.
const FnOptionRow* fnopt_FindRow(const char* name) {
    for (const FnOptionRow* r = g_fnOptionRows; r->name; ++r)
        if (rowNameMatches(r->name, name))
            return r;
    return nullptr;
}

// Finds the target of the row, converts the text by the row's type flag and stores it. The type
// flags are tested from string down to double, and a handler runs only for a row with none of
// them. Returns 0, a negative code, or kFnParseExit after an exit row, which is positive so that
// tests for failure do not catch it.
int fnopt_StoreValue(FnFileOptions* o, const FnOptionRow* row, const char* name, const char* arg) {
    const int f = row->flags;
    void* dst = row->global;
    if (f & (FNOPT_OFFSET | FNOPT_SPEC)) {
        // A per-file row needs a record to write into; the global group has none.
        if (!o)
            return AVERROR(EINVAL);
        dst = reinterpret_cast<char*>(o) + row->offset;
    }
    if (f & FNOPT_SPEC) {
        auto* list = static_cast<FnSpecifierOptList*>(dst);
        // Splits at the first colon: "codec:v:0" gives the specifier "v:0", and a name without a
        // colon gives an empty one.
        const char* colon = std::strchr(name, ':');
        char* spec = av_strdup(colon ? colon + 1 : "");
        if (!spec)
            return AVERROR(ENOMEM);
        void* opts = list->opts;
        int count = list->count;
        const int ret = fnopt_GrowArray(&opts, sizeof(FnSpecifierOpt), &count, count + 1);
        if (ret < 0) {
            av_free(spec);
            return ret;
        }
        // Written back at once, because the reallocation may have moved the array and freed the
        // block that list->opts still names. From here on the list owns the specifier, and the new
        // value is zero until the conversion below succeeds.
        list->opts = static_cast<FnSpecifierOpt*>(opts);
        list->count = count;
        list->opts[count - 1].specifier = spec;
        dst = &list->opts[count - 1].u;
    }
    double d = 0;
    int ret = 0;
    if (f & FNOPT_STRING) {
        char* copy = av_strdup(orEmpty(arg));
        if (!copy)
            return AVERROR(ENOMEM);
        char** slot = static_cast<char**>(dst);
        // A specifier slot was just added and zero-filled, so it holds nothing to free. A field
        // reached by offset may hold the string of an earlier use.
        if (f & FNOPT_OFFSET)
            av_free(*slot); // given twice: the last one counts
        *slot = copy;
    } else if (f & (FNOPT_BOOL | FNOPT_INT)) {
        // Booleans are read as numbers too; the callers hand in "1" or "0" for them.
        ret = fnopt_ParseNumber(name, arg, FNOPT_INT, INT_MIN, INT_MAX, &d);
        if (ret == 0)
            *static_cast<int*>(dst) = static_cast<int>(d);
    } else if (f & FNOPT_INT64) {
        ret = fnopt_ParseNumber(name, arg, FNOPT_INT64, -9223372036854775808.0,
                                9223372036854775807.0, &d);
        if (ret == 0)
            *static_cast<int64_t*>(dst) = static_cast<int64_t>(d);
    } else if (f & FNOPT_TIME) {
        int64_t us = 0;
        ret = fnopt_ParseTime(name, arg, 1, &us);
        if (ret == 0)
            *static_cast<int64_t*>(dst) = us;
    } else if (f & FNOPT_FLOAT) {
        // Beyond FLT_MAX the conversion would be undefined.
        ret = fnopt_ParseNumber(name, arg, FNOPT_FLOAT, -FLT_MAX, FLT_MAX, &d);
        if (ret == 0)
            *static_cast<float*>(dst) = static_cast<float>(d);
    } else if (f & FNOPT_DOUBLE) {
        // An infinite scale or quality would overflow every timestamp it touches.
        ret = fnopt_ParseNumber(name, arg, FNOPT_DOUBLE, -DBL_MAX, DBL_MAX, &d);
        if (ret == 0)
            *static_cast<double*>(dst) = d;
    } else if (row->handler) {
        // A handler of a global row gets a null record even when the caller has one, so it cannot
        // come to depend on it.
        ret = row->handler((f & (FNOPT_PERFILE | FNOPT_OFFSET | FNOPT_SPEC)) ? o : nullptr, name,
                           arg);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to set value '%s' for option '%s'\n",
                   orEmpty(arg), name);
            return ret;
        }
    }
    if (ret < 0)
        return ret;
    return (f & FNOPT_EXIT) ? kFnParseExit : 0;
}

namespace {

// Looks in the table alone and never asks the libraries. A boolean row stores 1 whatever arg says,
// or 0 when it was reached through the "no" prefix. The prefix is tried only if no row has the
// full name.
int parseOne(const char* name, FnFileOptions* o, const char* arg) {
    if (!name)
        return AVERROR(EINVAL);
    const FnOptionRow* row = fnopt_FindRow(name);
    if (row && (row->flags & FNOPT_BOOL))
        arg = "1";
    if (!row && name[0] == 'n' && name[1] == 'o') {
        row = fnopt_FindRow(name + 2);
        if (row && (row->flags & FNOPT_BOOL))
            arg = "0";
    }
    if (!row) {
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'\n", name);
        return AVERROR(EINVAL);
    }
    if ((row->flags & FNOPT_HAS_ARG) && !arg) {
        av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'\n", name);
        return AVERROR(EINVAL);
    }
    const int ret = fnopt_StoreValue(o, row, name, arg);
    if (ret < 0)
        return ret;
    // Tells the caller how many further words were used up. The exit mark of fnopt_StoreValue is
    // not passed on.
    return (row->flags & FNOPT_HAS_ARG) ? 1 : 0;
}

} // namespace

// Exceptions must not cross into C callers, so they become error codes here.
extern "C" int fnopt_ParseOne(const char* name, FnFileOptions* o, const char* arg) {
    try {
        return parseOne(name, o, arg);
    } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
    } catch (...) {
        return AVERROR_BUG;
    }
}

// Logging options: they change the process's FFmpeg and Rezorez settings, which the
// release leaves alone.

int fnopt_OptLogLevel(FnFileOptions*, const char* name, const char* arg) {
    // Accepts a level name or a decimal number: "debug" and "48" set the same level. Names are
    // matched exactly, in lower case. A bad value leaves the level as it was and lists the names.
    static const struct {
        const char* name;
        int level;
    } kLevels[] = {{"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC},
                   {"fatal", AV_LOG_FATAL},     {"error", AV_LOG_ERROR},
                   {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
                   {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG}};
    (void)name;
    const char* text = orEmpty(arg);
    for (const auto& l : kLevels)
        if (!std::strcmp(text, l.name)) {
            av_log_set_level(l.level);
            return 0;
        }
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* tail = nullptr;
    const long level = std::strtol(text, &tail, 10);
    // long can be wider than int, so a value may fit strtol and still be too large for the level.
    if (tail && !*tail && errno != ERANGE && level >= INT_MIN && level <= INT_MAX) {
        av_log_set_level(static_cast<int>(level));
        return 0;
    }
    av_log(nullptr, AV_LOG_FATAL, "Invalid loglevel \"%s\". Possible levels are numbers or:\n",
           text);
    for (const auto& l : kLevels)
        av_log(nullptr, AV_LOG_FATAL, "\"%s\"\n", l.name);
    return AVERROR(EINVAL);
}

int fnopt_OptReport(FnFileOptions*, const char*, const char*) {
    av_log_set_callback(&fnopt_LogBridge);
    Log("FFMPEG-CTL", 1, "set report on");
    return 0;
}

int fnopt_OptLogDir(FnFileOptions*, const char*, const char* arg) {
    char path[1024];
    // snprintf returns the length it needed, so 1024 or more means that the path was cut. The file
    // name adds 14 characters, which leaves 1009 for the folder.
    const int n = std::snprintf(path, sizeof path, "%s/diruzidez.log", orEmpty(arg));
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        // A cut path would name another file.
        av_log(nullptr, AV_LOG_FATAL, "Log folder path too long: %s\n", orEmpty(arg));
        return AVERROR(EINVAL);
    }
    // File and level are set before the first line is logged, and the FFmpeg callback comes last,
    // so its lines already go to the new file.
    SetLogfile(path);
    SetLogLevel(1);
    Log("FFMPEG-CTL", 1, "\n******** start a new convertion or playback ********");
    av_log_set_callback(&fnopt_LogBridge);
    return 0;
}

// Limits the size of a single FFmpeg allocation for the whole process. The text has to be a plain
// decimal count of bytes, so "64k" is refused.
int fnopt_OptMaxAlloc(FnFileOptions*, const char*, const char* arg) {
    errno = 0;
    char* tail = nullptr;
    const char* text = orEmpty(arg);
    const long bytes = std::strtol(text, &tail, 10);
    // 0 or less would make every later allocation fail.
    if (!*text || !tail || *tail || errno == ERANGE || bytes <= 0) {
        av_log(nullptr, AV_LOG_FATAL, "Invalid max_alloc \"%s\".\n", text);
        return AVERROR(EINVAL);
    }
    av_max_alloc(static_cast<size_t>(bytes));
    return 0;
}

// Starts from the flags in use now and applies the text to them. A text that does not parse
// returns before anything is forced.
int fnopt_OptCpuFlags(FnFileOptions*, const char*, const char* arg) {
    unsigned flags = static_cast<unsigned>(av_get_cpu_flags());
    const int ret = av_parse_cpu_caps(&flags, orEmpty(arg));
    if (ret < 0)
        return ret;
    // Forcing a flag the processor lacks would run instructions it does not have.
    av_force_cpu_flags(-1);
    // Forcing -1 above brings back automatic detection, so this reads what the processor really
    // has and not an earlier forced set. If the flags are 0x6 and 0x3 is detected, 0x4 is dropped
    // with a warning and 0x2 is forced.
    const unsigned detected = static_cast<unsigned>(av_get_cpu_flags());
    if (flags & ~detected)
        av_log(nullptr, AV_LOG_WARNING,
               "cpuflags: dropping flags this processor does not have (0x%x)\n", flags & ~detected);
    av_force_cpu_flags(static_cast<int>(flags & detected));
    return 0;
}

// Returns success, so a command line that carries this option still parses and opens its inputs.
int fnopt_OptTimeLimit(FnFileOptions*, const char* name, const char*) {
    av_log(nullptr, AV_LOG_WARNING, "-%s not implemented on this OS\n", name);
    return 0;
}

int fnopt_AddFilterGraph(const char* text) {
    FnParseState& s = state();
    try {
        // The size before the push is the index the entry will have. Running out of memory is
        // turned into a code, and the list stays as it was.
        s.filterGraphs.push_back({static_cast<int>(s.filterGraphs.size()), orEmpty(text)});
    } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
    }
    return 0;
}

int fnopt_FilterGraphCount() {
    return static_cast<int>(state().filterGraphs.size());
}
