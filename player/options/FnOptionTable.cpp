// The option table, the per-file record it writes, the option globals and the handlers
// of the rows that do more than store a value.

#include "options/FnGroup.h"
#include "options/FnOptions.h"

#include "avMediaInput.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

// Defines which options exist and where each value goes. A row of g_fnOptionRows points to a
// global, gives a byte offset into the per-file record, or names a handler. Many handlers merely
// rewrite an old spelling and hand it back to fnopt_ParseOne; others fill the group's codec and
// format dictionaries, or append to arrays owned by the record. The record's destructor walks the
// same table to find what it must free, so rows, field types and cleanup have to change together.
// Handlers return 0 or a negative error.
FnGlobals g_fnGlobals;
// Target of the isync row. It lies outside FnGlobals, so fnopt_ResetGlobals leaves it as it is.
int g_fnInputSync = 0;

// Assigns a fresh value to the existing object instead of replacing the object, because the table
// rows hold addresses of its fields.
void fnopt_ResetGlobals() {
    g_fnGlobals = FnGlobals{};
}

// Clearing the whole record as raw bytes gives null pointers and zero counts throughout, which the
// destructor and the growing arrays start from. The record must therefore hold plain members only;
// a std::string or another member with its own constructor would be overwritten. The values set
// afterwards are defaults for which zero will not do: a zero duration or size limit would be a
// real limit, and 0 is a valid input index.
FnFileOptions::FnFileOptions(FnArgGroup* owner) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    group = owner;
    chaptersInputFile = INT_MAX;
    recordingTime = INT64_MAX;
    limitFilesize = UINT64_MAX;
    muxMaxDelay = 0.7f;
}

FnFileOptions::~FnFileOptions() {
    // Several rows may write one list (c and codec): free each list once.
    size_t freed[64];
    // Remembers the offsets already handled. The array has room for 64 different offsets, and rows
    // beyond that are skipped, so it must grow if the table ever gets more list and string fields
    // than that.
    size_t freedCount = 0;
    for (const FnOptionRow* r = g_fnOptionRows; r->name; ++r) {
        // The field must lie in the record (a list or a single value) and must own memory (a list
        // or a string). Rows for globals and handlers carry offset 0 without meaning it, so the
        // flags have to be tested before the offset is used.
        if (!(r->flags & (FNOPT_SPEC | FNOPT_OFFSET)) || !(r->flags & (FNOPT_SPEC | FNOPT_STRING)))
            continue;
        bool done = false;
        for (size_t i = 0; i < freedCount; ++i)
            done = done || freed[i] == r->offset;
        if (done || freedCount == sizeof freed / sizeof freed[0])
            continue;
        freed[freedCount++] = r->offset;
        // The field is reached by raw offset, so the row's flags are the sole statement of its
        // type. Rows that share an offset must agree on those flags, since the first of them
        // decides how the field is freed.
        char* field = reinterpret_cast<char*>(this) + r->offset;
        if (r->flags & FNOPT_SPEC) {
            auto* list = reinterpret_cast<FnSpecifierOptList*>(field);
            for (int i = 0; i < list->count; ++i) {
                // A list entry owns its specifier text, and its value too when the row stores
                // strings. Numeric values live inside the union and need no freeing.
                av_free(list->opts[i].specifier);
                if (r->flags & FNOPT_STRING)
                    av_free(list->opts[i].u.str);
            }
            av_freep(&list->opts);
            list->count = 0;
        } else {
            // av_freep also sets the field to null. Freeing null is allowed, so options that were
            // not given need no test.
            av_freep(reinterpret_cast<char**>(field));
        }
    }
    // Labels exist for maps such as "[out]" and are null for maps of input streams. They must go
    // before the array that holds their pointers.
    for (int i = 0; i < streamMapCount; ++i)
        av_free(streamMaps[i].linkLabel);
    av_freep(&streamMaps);
    av_freep(&channelMaps);
    // Frees the array and not the names in it, as optAttach stores pointers it does not own.
    av_freep(&attachments);
    av_freep(&streamIds);
}

namespace {

// Handlers can receive a null argument, and string functions and %s need real text.
const char* orEmpty(const char* s) {
    return s ? s : "";
}

// Some calls answer with a positive number on success. This folds those into 0, so that handlers
// report either 0 or a negative error.
int asResult(int ret) {
    return ret < 0 ? ret : 0;
}

// acodec, vframes, vf, aq and friends: the same option with a stream type.
int parseAs(FnFileOptions* o, const char* name, const char* arg) {
    // The option is looked up again under its full name, so the value is checked and stored as if
    // the user had typed that form. The name must lead to a row other than the caller's own, or
    // the two would call each other without end. Callers pass local strings, so whatever is stored
    // must be a copy.
    return asResult(fnopt_ParseOne(name, o, arg));
}

// The first letter of the old name becomes the stream type: "vcodec" turns into "codec:v" and
// "dcodec" into "codec:d". Rows using this must therefore start with the letter wanted as
// specifier.
int optCodecAlias(FnFileOptions* o, const char* name, const char* arg) {
    char as[16];
    std::snprintf(as, sizeof as, "codec:%c", name[0]);
    return parseAs(o, as, arg);
}

// "aframes" turns into "frames:a", and "dframes" into "frames:d".
int optFramesAlias(FnFileOptions* o, const char* name, const char* arg) {
    char as[16];
    std::snprintf(as, sizeof as, "frames:%c", name[0]);
    return parseAs(o, as, arg);
}

// "vf" turns into "filter:v" and "af" into "filter:a"; the rest of the name is not looked at.
int optFilterAlias(FnFileOptions* o, const char* name, const char* arg) {
    char as[16];
    std::snprintf(as, sizeof as, "filter:%c", name[0]);
    return parseAs(o, as, arg);
}

// Fixed to the audio form, because the letter taken from "aq" would be the same in each case.
int optAudioQuality(FnFileOptions* o, const char*, const char* arg) {
    return parseAs(o, "q:a", arg);
}

// vtag, atag, stag, vbsf, absf: the name without its type letter, then the letter.
int optTypedAlias(FnFileOptions* o, const char* name, const char* arg) {
    // "vtag" gives "tag:v" and "absf" gives "bsf:a".
    std::string as = std::string(name + 1) + ":" + name[0];
    return parseAs(o, as.c_str(), arg);
}

int optQscale(FnFileOptions* o, const char* name, const char* arg) {
    // The bare name is taken as video after a warning. With a specifier, the text after the six
    // letters of "qscale" is kept, so "qscale:a" becomes "q:a".
    if (!std::strcmp(name, "qscale")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
        return parseAs(o, "q:v", arg);
    }
    std::string as = std::string("q") + (name + 6);
    return parseAs(o, as.c_str(), arg);
}

// Stores into the codec dictionary of the group being parsed, so the option applies to that file
// alone. A null value is stored as empty text, since av_dict_set would take null as an order to
// delete the key. Nothing checks here whether a codec knows the key.
int setGroupCodecOpt(FnFileOptions* o, const char* key, const char* value) {
    if (!o || !o->group)
        return AVERROR(EINVAL);
    return asResult(av_dict_set(o->group->collected.codecOpts.addr(), key, orEmpty(value), 0));
}

// The counterpart for container options, with the same rules for a null value and for a record
// without a group.
int setGroupFormatOpt(FnFileOptions* o, const char* key, const char* value) {
    if (!o || !o->group)
        return AVERROR(EINVAL);
    return asResult(av_dict_set(o->group->collected.formatOpts.addr(), key, orEmpty(value), 0));
}

// A bare "profile" is stored under "profile:v" after a warning. A name with a specifier, such as
// "profile:a", is kept as written.
int optProfile(FnFileOptions* o, const char* name, const char* arg) {
    if (!std::strcmp(name, "profile")) {
        av_log(nullptr, AV_LOG_WARNING,
               "Please use -profile:a or -profile:v, -profile is ambiguous\n");
        return setGroupCodecOpt(o, "profile:v", arg);
    }
    return setGroupCodecOpt(o, name, arg);
}

// Works like optProfile: "b" becomes "b:v", while "b:a" passes unchanged.
int optBitrate(FnFileOptions* o, const char* name, const char* arg) {
    if (!std::strcmp(name, "b")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -b:a or -b:v, -b is ambiguous\n");
        return setGroupCodecOpt(o, "b:v", arg);
    }
    return setGroupCodecOpt(o, name, arg);
}

// Turns one layout option into two settings, the layout mask and the channel count. For "stereo"
// the mask is 3 (front left 1 plus front right 2), so the layout option gets the text "3" and "ac"
// gets "2".
int optChannelLayout(FnFileOptions* o, const char* name, const char* arg) {
    AVChannelLayout layout{};
    if (av_channel_layout_from_string(&layout, orEmpty(arg)) < 0 || layout.nb_channels <= 0) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown channel layout: %s\n", orEmpty(arg));
        return AVERROR(EINVAL);
    }
    uint64_t mask = 0;
    // A mask exists only for layouts in native order. For others the default layout with the same
    // number of channels supplies it, and the mask is 0 when that one is not native either.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        mask = layout.u.mask;
    } else {
        AVChannelLayout standard{};
        av_channel_layout_default(&standard, layout.nb_channels);
        mask = standard.order == AV_CHANNEL_ORDER_NATIVE ? standard.u.mask : 0;
        av_channel_layout_uninit(&standard);
    }
    // The count must be read before the uninit call, which clears the layout.
    const int channels = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    const std::string value = std::to_string(mask);
    // The name goes on as written, with its stream specifier, and the value as a decimal number.
    int ret = fnopt_RouteLibraryOption(name, value.c_str());
    if (ret < 0)
        return ret;
    // Carries the specifier over to the channel count: "channel_layout:a:0" also sets "ac:a:0".
    // The name is known to start with "channel_layout", as its row brought it here.
    const char* suffix = name + std::strlen("channel_layout");
    const std::string ac = std::string("ac") + suffix;
    return parseAs(o, ac.c_str(), std::to_string(channels).c_str());
}

// Target settings, by norm.
struct TargetNorm {
    // The prefix includes the dash, so that the text after it is the bare target name. Rate and
    // gop are kept as text because they are passed on as option arguments.
    const char* prefix;
    const char* rate;
    const char* gop;
    bool pal;
};

// Expands one target name into a bundle of options. "pal-dvd" picks the first norm and leaves
// "dvd", which leads to 720x576 at rate 25 with a group size of 15. "ntsc-dvd" gives 720x480 at
// 30000/1001 with 18. A name without a norm prefix is refused.
int optTarget(FnFileOptions* o, const char*, const char* arg) {
    static const TargetNorm kNorms[] = {{"pal-", "25", "15", true},
                                        {"ntsc-", "30000/1001", "18", false},
                                        {"film-", "24000/1001", "18", false}};
    const char* text = orEmpty(arg);
    const TargetNorm* norm = nullptr;
    for (const TargetNorm& n : kNorms)
        if (!std::strncmp(text, n.prefix, std::strlen(n.prefix))) {
            norm = &n;
            // Skips the prefix; the comparisons below see the target name alone.
            text += std::strlen(n.prefix);
            break;
        }
    if (!norm) {
        av_log(nullptr, AV_LOG_FATAL,
               "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
        av_log(nullptr, AV_LOG_FATAL,
               "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
        av_log(nullptr, AV_LOG_FATAL, "or set a framerate with \"-r xxx\".\n");
        return AVERROR(EINVAL);
    }
    // One step of the bundle. The kind chooses the path: through the option parser, or straight
    // into one of the group's two dictionaries.
    struct Setting {
        char kind; // 'o' option, 'c' codec dictionary, 'f' format dictionary
        const char* key;
        const char* value;
    };
    const bool pal = norm->pal;
    std::vector<Setting> s;
    if (!std::strcmp(text, "vcd")) {
        s = {{'o', "codec:v", "mpeg1video"},
             {'o', "codec:a", "mp2"},
             {'o', "f", "vcd"},
             {'o', "s", pal ? "352x288" : "352x240"},
             {'o', "r", norm->rate},
             {'o', "ar", "44100"},
             {'o', "ac", "2"},
             {'c', "g", norm->gop},
             {'c', "b:v", "1150000"},
             {'c', "maxrate", "1150000"},
             {'c', "minrate", "1150000"},
             {'c', "bufsize", "327680"},
             {'c', "b:a", "224000"},
             {'f', "packetsize", "2324"},
             {'f', "muxrate", "1411200"}};
        // Written straight into the record, ahead of the list, so it stays set even if a setting
        // below fails.
        o->muxPreload = 0.44f;
    } else if (!std::strcmp(text, "svcd")) {
        s = {{'o', "codec:v", "mpeg2video"},
             {'o', "codec:a", "mp2"},
             {'o', "f", "svcd"},
             {'o', "s", pal ? "480x576" : "480x480"},
             {'o', "r", norm->rate},
             {'o', "pix_fmt", "yuv420p"},
             {'o', "ar", "44100"},
             {'c', "g", norm->gop},
             {'c', "b:v", "2040000"},
             {'c', "maxrate", "2516000"},
             {'c', "minrate", "0"},
             {'c', "bufsize", "1835008"},
             {'c', "scan_offset", "1"},
             {'c', "b:a", "224000"},
             {'f', "packetsize", "2324"}};
    } else if (!std::strcmp(text, "dvd")) {
        s = {{'o', "codec:v", "mpeg2video"},
             {'o', "codec:a", "ac3"},
             {'o', "f", "dvd"},
             {'o', "s", pal ? "720x576" : "720x480"},
             {'o', "r", norm->rate},
             {'o', "pix_fmt", "yuv420p"},
             {'o', "ar", "48000"},
             {'c', "g", norm->gop},
             {'c', "b:v", "6000000"},
             {'c', "maxrate", "9000000"},
             {'c', "minrate", "0"},
             {'c', "bufsize", "1835008"},
             {'c', "b:a", "448000"},
             {'f', "packetsize", "2048"},
             {'f', "muxrate", "10080000"}};
    } else if (!std::strncmp(text, "dv", 2)) {
        // This branch matches by its first two letters, so it has to come after the exact test for
        // "dvd", which starts with the same ones. "dv50" uses yuv422p for both line counts; plain
        // dv uses yuv420p for PAL and yuv411p otherwise.
        const char* pix = !std::strncmp(text, "dv50", 4) ? "yuv422p" : pal ? "yuv420p" : "yuv411p";
        s = {{'o', "f", "dv"},      {'o', "s", pal ? "720x576" : "720x480"},
             {'o', "pix_fmt", pix}, {'o', "r", norm->rate},
             {'o', "ar", "48000"},  {'o', "ac", "2"}};
    } else {
        av_log(nullptr, AV_LOG_ERROR, "Unknown target: %s\n", text);
        return AVERROR(EINVAL);
    }
    // Applies the settings in list order and stops at the first failure. Settings already made are
    // not taken back. A later option for the same key can still override a value from the bundle.
    for (const Setting& e : s) {
        int ret = 0;
        if (e.kind == 'o')
            ret = parseAs(o, e.key, e.value);
        else if (e.kind == 'c')
            ret = setGroupCodecOpt(o, e.key, e.value);
        else
            ret = setGroupFormatOpt(o, e.key, e.value);
        if (ret < 0)
            return ret;
    }
    return 0;
}

// Preset files.

// The codec named for the type letter by the last "c:<letter>" entry, or null.
const char* presetCodecName(const FnFileOptions* o, char letter) {
    // Only an entry whose specifier is exactly this letter counts: "-vcodec" and "-c:v" do for
    // 'v', while a bare "-c" or "c:v:0" does not. The result points into the record's list, so it
    // must not be used after another codec option has been parsed.
    const char spec[2] = {letter, '\0'};
    const char* found = nullptr;
    for (int i = 0; i < o->codecNames.count; ++i)
        if (!std::strcmp(orEmpty(o->codecNames.opts[i].specifier), spec))
            found = o->codecNames.opts[i].u.str;
    return found;
}

// Folder of the running program, without the final slash: "/usr/bin/host" gives "/usr/bin". The
// result is empty when the link cannot be read or the program lies directly in the root folder;
// the caller then leaves this search place out.
std::string executableFolder() {
    char path[4096];
    // readlink does not add a terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// Tries base + middle + "/" + stem + ".ffpreset"; a path that would not fit the tool's
// 1000-byte buffer is not tried rather than cut.
FILE* openPresetCandidate(const std::string& base, const char* middle, const std::string& stem,
                          std::string* path) {
    char buf[1000];
    const int n =
        std::snprintf(buf, sizeof buf, "%s%s/%s.ffpreset", base.c_str(), middle, stem.c_str());
    // snprintf returns the length the full text would have had, so a value of 1000 or more means
    // that it was cut. Opening the cut path could hit a different file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf)
        return nullptr;
    FILE* f = std::fopen(buf, "r");
    // The path goes out on success alone; the caller quotes it in messages about the file's
    // content.
    if (f)
        *path = buf;
    return f;
}

// Refuses a slash, a backslash or "..", because the text becomes part of a file name below a
// search folder. The codec name gets the same test, as it may be joined in front of the preset
// name.
bool presetNameIsSafe(const char* name) {
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// unique_ptr does not call its deleter for null, so fclose gets an open file each time.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Finds a preset file, then applies its key=value lines to the current file's options. For "fpre"
// the argument is the path itself; for the other names it is a preset name searched in several
// folders. Lines before a bad one stay applied, although the option as a whole then fails.
int optPreset(FnFileOptions* o, const char* name, const char* arg) {
    if (!o)
        return AVERROR(EINVAL);
    const char letter = name[0];
    const char* value = orEmpty(arg);
    // Reads the codec chosen so far, so the codec option has to come before the preset on the
    // command line for the codec-specific file names to be tried.
    const char* codec = presetCodecName(o, letter);
    std::unique_ptr<FILE, FileCloser> file;
    std::string path;
    if (letter == 'f') {
        if (*value) {
            file.reset(std::fopen(value, "r"));
            path = value;
        }
    } else if (*value && presetNameIsSafe(value) && (!codec || presetNameIsSafe(codec))) {
        struct Base {
            std::string folder;
            const char* middle;
        };
        // Search order: the folder from FFMPEG_DATADIR, ".ffmpeg" in the home folder, "ffpresets"
        // beside the program, then the current folder. Unset variables and an unknown program
        // folder are left out.
        std::vector<Base> bases;
        if (const char* d = std::getenv("FFMPEG_DATADIR"))
            bases.push_back({d, ""});
        if (const char* h = std::getenv("HOME"))
            bases.push_back({h, "/.ffmpeg"});
        const std::string exe = executableFolder();
        if (!exe.empty())
            bases.push_back({exe + "/ffpresets", ""});
        bases.push_back({".", ""});
        for (const Base& b : bases) {
            // In each folder the plain name is tried before the one with the codec. With
            // HOME=/home/u, codec libx264 and preset fast, it looks for
            // /home/u/.ffmpeg/fast.ffpreset, then /home/u/.ffmpeg/libx264-fast.ffpreset, before
            // going on to the next folder.
            file.reset(openPresetCandidate(b.folder, b.middle, value, &path));
            if (!file && codec)
                file.reset(openPresetCandidate(b.folder, b.middle, std::string(codec) + "-" + value,
                                               &path));
            if (file)
                break;
        }
    }
    // An empty value, a refused name and a file that cannot be opened all end here with the same
    // error.
    if (!file) {
        if (!std::strncmp(value, "libx264-lossless", 16))
            av_log(nullptr, AV_LOG_FATAL, "Please use -preset <speed> -qp 0\n");
        else
            av_log(nullptr, AV_LOG_FATAL, "File for preset '%s' not found\n", value);
        return AVERROR(EINVAL);
    }
    char line[1000];
    while (std::fgets(line, sizeof line, file.get())) {
        size_t len = std::strlen(line);
        // fgets stops at 999 characters. The line is complete if it ends in a newline, or if the
        // end of the file was reached, as happens when the last line has no newline.
        const bool whole = (len && line[len - 1] == '\n') || std::feof(file.get());
        // Also removes a carriage return, so files with Windows line ends work and no '\r' gets
        // into a value.
        while (len && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = '\0';
        // Blank lines and lines starting with '#' are skipped, but only when they were read as a
        // whole. A comment too long for the buffer is refused below instead, since its tail would
        // otherwise be read as a setting.
        if (whole && (line[0] == '#' || len == 0))
            continue;
        // The first '=' separates the parts, so a value may contain more of them:
        // "x264opts=keyint=50" sets x264opts to "keyint=50". A line without '=', without a key or
        // without a value is refused.
        const char* eq = std::strchr(line, '=');
        // A line longer than the buffer is one bad line, not two.
        if (!whole || !eq || eq == line || !eq[1]) {
            av_log(nullptr, AV_LOG_FATAL, "%s: Invalid syntax: '%s'\n", path.c_str(), line);
            return AVERROR(EINVAL);
        }
        const std::string key(line, static_cast<size_t>(eq - line));
        const char* val = eq + 1;
        av_log(nullptr, AV_LOG_DEBUG, "ffpreset[%s]: set '%s' = '%s'\n", path.c_str(), key.c_str(),
               val);
        int ret;
        // These four are options of this program and have to pass through the option table. Other
        // keys are taken as library options and go into the dictionaries of the current group.
        if (key == "acodec" || key == "vcodec" || key == "scodec" || key == "dcodec")
            ret = fnopt_ParseOne(key.c_str(), o, val);
        else
            ret = fnopt_RouteIntoGroup(o->group, key.c_str(), val);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_FATAL,
                   "%s: Invalid option or argument: '%s', parsed as '%s' = '%s'\n", path.c_str(),
                   line, key.c_str(), val);
            return AVERROR(EINVAL);
        }
    }
    return 0;
}

// Reads a decimal integer that must fill [text, end) or stop at one of stops.
bool readInt(const char*& p, int* out) {
    // strtol sets errno but does not clear it, so an old ERANGE would look like a new one. On
    // success p moves to the first character after the number and the caller checks what stands
    // there: "12.3" gives 12 and leaves ".3". On failure neither p nor the output changes.
    errno = 0;
    char* tail = nullptr;
    const long v = std::strtol(p, &tail, 10);
    if (tail == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    p = tail;
    return true;
}

// Stream maps: they only pass or fail here, as no output reads them.
int optMap(FnFileOptions* o, const char*, const char* arg) {
    // Handles "0:a", "-0:a" to disable earlier maps, "[label]" for a filter output, and
    // ",file:spec" behind these to name a sync stream. Input files must already be registered,
    // because indexes and specifiers are checked against them here.
    if (!o || !arg)
        return AVERROR(EINVAL);
    std::string text = arg;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    int syncFile = -1;
    int syncStream = -1;
    // Splits off the sync part before the rest is read, so the code below deals with the plain map
    // alone.
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        const std::string sync = text.substr(comma + 1);
        text.erase(comma);
        char* tail = nullptr;
        errno = 0;
        const long n = std::strtol(sync.c_str(), &tail, 0);
        // The range is tested on the long value before the cast, so a huge number cannot wrap
        // round into a valid index. A null entry leads to the error below.
        const FnInputEntry* in = (errno == ERANGE || n < 0 || n >= fnopt_InputCount())
                                     ? nullptr
                                     : fnopt_InputAt(static_cast<int>(n));
        if (!in) {
            av_log(nullptr, AV_LOG_FATAL, "Invalid sync file index: %d.\n",
                   n < INT_MIN || n > INT_MAX ? -1 : static_cast<int>(n));
            return AVERROR(EINVAL);
        }
        // Steps over the one character between the index and the specifier. At the end of the text
        // it stays put and the specifier is empty.
        const char* spec = *tail ? tail + 1 : tail;
        // The loop condition ends the search at the first stream that matches.
        for (int i = 0; i < in->file->streamCount && syncStream < 0; ++i)
            if (avMedia_CheckStreamSpecifier(in->file, in->file->streams[i], spec) == 1)
                syncStream = i;
        if (syncStream < 0) {
            av_log(nullptr, AV_LOG_FATAL,
                   "Sync stream specification in map %s does not match any streams.\n", arg);
            return AVERROR(EINVAL);
        }
        syncFile = static_cast<int>(n);
    }
    // Tells whether the map had something to act on; if not, the option fails at the end.
    bool touched = false;
    // Adds one entry to the record's array. The growing call works on local copies, and the record
    // takes over the new pointer and count only after it succeeds, so they change together.
    auto append = [&](const FnStreamMap& m) {
        void* maps = o->streamMaps;
        int count = o->streamMapCount;
        const int ret = fnopt_GrowArray(&maps, sizeof(FnStreamMap), &count, count + 1);
        if (ret < 0)
            return ret;
        o->streamMaps = static_cast<FnStreamMap*>(maps);
        o->streamMapCount = count;
        o->streamMaps[count - 1] = m;
        touched = true;
        return 0;
    };
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        // For "[out]" the bracket is at index 4, so three characters are copied. "[]" and a label
        // without its closing bracket give null. The copy comes from FFmpeg's allocator because
        // the record's destructor releases it with av_free.
        char* label = close == std::string::npos || close == 1
                          ? nullptr
                          : av_strndup(text.c_str() + 1, close - 1);
        if (!label) {
            av_log(nullptr, AV_LOG_ERROR, "Invalid output link label: %s.\n", arg);
            return AVERROR(EINVAL);
        }
        // The entry takes ownership of the label. Its file index of -1 keeps negative maps from
        // matching it later. If the array cannot grow, the label still belongs to this function
        // and is freed here.
        const int ret = append({0, -1, -1, -1, -1, label});
        if (ret < 0) {
            av_free(label);
            return ret;
        }
    } else {
        const char* p = text.c_str();
        int file = -1;
        if (!readInt(p, &file) || file < 0 || file >= fnopt_InputCount()) {
            av_log(nullptr, AV_LOG_FATAL, "Invalid input file index: %d.\n", file);
            return AVERROR(EINVAL);
        }
        // The colon is optional: "0" leaves an empty specifier, and "0:a" leaves "a".
        if (*p == ':')
            ++p;
        avMediainputfile* in = fnopt_InputAt(file)->file;
        // A negative map adds nothing; it marks matching earlier entries as disabled. It counts as
        // touched as soon as the record holds one map, whether or not that map matches. With no
        // earlier map, "-0:a" fails.
        if (negative) {
            for (int j = 0; j < o->streamMapCount; ++j) {
                FnStreamMap& m = o->streamMaps[j];
                touched = true;
                // The stream index is checked before it is used on the file's array, and entries
                // for filter labels drop out through their file index.
                if (m.file == file && m.stream >= 0 && m.stream < in->streamCount &&
                    avMedia_CheckStreamSpecifier(in, in->streams[m.stream], p) == 1)
                    m.disabled = 1;
            }
        } else {
            // Adds one entry for each matching stream. If file 0 has video at index 0 and audio at
            // 1 and 2, "0:a" adds the entries (0, 1) and (0, 2).
            for (int i = 0; i < in->streamCount; ++i) {
                if (avMedia_CheckStreamSpecifier(in, in->streams[i], p) != 1)
                    continue;
                // Without a sync part the stream is its own sync source. With one, each entry
                // added by this map gets the same sync file and stream.
                const int ret = append({0, file, i, syncFile >= 0 ? syncFile : file,
                                        syncFile >= 0 ? syncStream : i, nullptr});
                if (ret < 0)
                    return ret;
            }
        }
    }
    if (!touched) {
        av_log(nullptr, AV_LOG_FATAL, "Stream map '%s' matches no streams.\n", arg);
        return AVERROR(EINVAL);
    }
    return 0;
}

// Accepts "file.stream.channel" or "-1" for a muted channel, each with an optional ":file.stream"
// for the output. "0.1.1:0.0" takes channel 1 of stream 1 in input 0 for stream 0 of output 0. The
// result is one new entry at the end of the record's array.
int optMapChannel(FnFileOptions* o, const char*, const char* arg) {
    if (!o || !arg)
        return AVERROR(EINVAL);
    // Without an output part the two output fields keep -1.
    FnChannelMap m{-1, -1, -1, -1, -1};
    // Muted channel: "-1[:outfile.outstream]".
    const char* p = arg;
    int channel = 0;
    bool parsed = false;
    if (readInt(p, &channel) && channel == -1) {
        if (!*p) {
            parsed = true;
        } else if (*p == ':') {
            ++p;
            // The chain stops at the first part that does not fit, so p moves past a separator
            // only when the number before it was read. The final test refuses trailing text.
            parsed = readInt(p, &m.outFile) && *p++ == '.' && readInt(p, &m.outStream) && !*p;
        }
        m.channel = -1;
    }
    if (!parsed) {
        p = arg;
        // The try at the muted form may already have filled the output fields, so both p and the
        // entry start afresh.
        m = FnChannelMap{-1, -1, -1, -1, -1};
        parsed = readInt(p, &m.file) && *p++ == '.' && readInt(p, &m.stream) && *p++ == '.' &&
                 readInt(p, &m.channel);
        if (parsed && *p) {
            parsed = *p++ == ':' && readInt(p, &m.outFile) && *p++ == '.' &&
                     readInt(p, &m.outStream) && !*p;
        }
        if (!parsed) {
            av_log(nullptr, AV_LOG_FATAL,
                   "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n");
            return AVERROR(EINVAL);
        }
        // The muted form skips these checks, since it names no input. Here the file index is
        // checked first, then the stream, then its type and the channel number, because each step
        // uses what the one before it confirmed.
        if (m.file < 0 || m.file >= fnopt_InputCount()) {
            av_log(nullptr, AV_LOG_FATAL, "mapchan: invalid input file index: %d\n", m.file);
            return AVERROR(EINVAL);
        }
        avMediainputfile* in = fnopt_InputAt(m.file)->file;
        if (m.stream < 0 || m.stream >= in->streamCount) {
            av_log(nullptr, AV_LOG_FATAL, "mapchan: invalid input file stream index #%d.%d\n",
                   m.file, m.stream);
            return AVERROR(EINVAL);
        }
        const avMediaInputStream* st = in->streams[m.stream];
        if (st->mediaType != AVMEDIA_TYPE_AUDIO) {
            av_log(nullptr, AV_LOG_FATAL, "mapchan: stream #%d.%d is not an audio stream.\n",
                   m.file, m.stream);
            return AVERROR(EINVAL);
        }
        if (m.channel < 0 || m.channel >= st->channels) {
            av_log(nullptr, AV_LOG_FATAL, "mapchan: invalid audio channel #%d.%d.%d\n", m.file,
                   m.stream, m.channel);
            return AVERROR(EINVAL);
        }
    }
    void* maps = o->channelMaps;
    int count = o->channelMapCount;
    const int ret = fnopt_GrowArray(&maps, sizeof(FnChannelMap), &count, count + 1);
    if (ret < 0)
        return ret;
    o->channelMaps = static_cast<FnChannelMap*>(maps);
    o->channelMapCount = count;
    o->channelMaps[count - 1] = m;
    return 0;
}

// Sets the id of one output stream: "1:256" stores 256 at index 1. The array is grown to index + 1
// places, so the largest index of 1023 needs 1024 of them.
int optStreamId(FnFileOptions* o, const char* name, const char* arg) {
    if (!o)
        return AVERROR(EINVAL);
    // Works on a copy because the colon is overwritten to end the index text. Fifteen characters
    // are just enough for the largest valid input, "1023:2147483647"; longer text is cut.
    char idx[16];
    av_strlcpy(idx, orEmpty(arg), sizeof idx);
    char* colon = std::strchr(idx, ':');
    if (!colon) {
        av_log(nullptr, AV_LOG_FATAL,
               "Invalid value '%s' for option '%s', required syntax is 'index:value'\n",
               orEmpty(arg), name);
        return AVERROR(EINVAL);
    }
    *colon = '\0';
    // fnopt_ParseNumber answers in double, which holds each int exactly, so the casts below lose
    // nothing.
    double index = 0;
    double value = 0;
    int ret = fnopt_ParseNumber(name, idx, FNOPT_INT, 0, 1023, &index);
    if (ret == 0)
        ret = fnopt_ParseNumber(name, colon + 1, FNOPT_INT, 0, INT_MAX, &value);
    if (ret < 0)
        return ret;
    void* ids = o->streamIds;
    int count = o->streamIdCount;
    ret = fnopt_GrowArray(&ids, sizeof(int), &count, static_cast<int>(index) + 1);
    if (ret < 0)
        return ret;
    o->streamIds = static_cast<int*>(ids);
    o->streamIdCount = count;
    o->streamIds[static_cast<int>(index)] = static_cast<int>(value);
    return 0;
}

// Turns a time into a creation_time metadata entry. The microseconds are cut to whole seconds, so
// 1500000 becomes second 1, and the time is written in UTC.
int optTimestamp(FnFileOptions* o, const char* name, const char* arg) {
    int64_t us = 0;
    int ret = fnopt_ParseTime(name, arg, 0, &us);
    if (ret < 0)
        return ret;
    const time_t seconds = static_cast<time_t>(us / 1000000);
    struct tm utc {};
    char buf[128] = "creation_time=";
    // strftime writes right behind the "creation_time=" already in the buffer. It returns 0 when
    // the text does not fit, which is treated like an invalid time.
    const size_t prefix = std::strlen(buf);
    if (!gmtime_r(&seconds, &utc) ||
        !std::strftime(buf + prefix, sizeof buf - prefix, "%FT%T%z", &utc)) {
        av_log(nullptr, AV_LOG_FATAL, "Invalid date specification for %s: %s\n", name,
               orEmpty(arg));
        return AVERROR(EINVAL);
    }
    // buf is local, so the metadata list must keep its own copy; the record's destructor frees
    // such strings one by one.
    ret = parseAs(o, "metadata", buf);
    av_log(nullptr, AV_LOG_WARNING,
           "%s is deprecated, set the 'creation_time' metadata tag instead.\n", name);
    return ret;
}

// Records the timecode twice: as metadata for the whole file ("metadata:g"), then as a codec
// option if the metadata was accepted. The result is 0 in either case.
int optTimecode(FnFileOptions* o, const char*, const char* arg) {
    const std::string tc = std::string("timecode=") + orEmpty(arg);
    if (parseAs(o, "metadata:g", tc.c_str()) >= 0)
        setGroupCodecOpt(o, "gop_timecode", arg);
    return 0;
}

int optAttach(FnFileOptions* o, const char*, const char* arg) {
    if (!o)
        return AVERROR(EINVAL);
    // The array holds borrowed pointers, and a local void pointer is used because the growing call
    // handles arrays of different element types.
    void* names = o->attachments;
    int count = o->attachmentCount;
    const int ret = fnopt_GrowArray(&names, sizeof(const char*), &count, count + 1);
    if (ret < 0)
        return ret;
    o->attachments = static_cast<const char**>(names);
    o->attachmentCount = count;
    o->attachments[count - 1] = arg; // the words outlive the record
    return 0;
}

// Names are compared without regard to case and replace an earlier choice. A number from -1 to 2
// is read only while the method is still -1: starting from there, "-vsync 1 -vsync 2" leaves 1,
// but "-vsync 1 -vsync vfr" gives 2. The value 255 can be set by the name "drop" alone.
int optVsync(FnFileOptions*, const char* name, const char* arg) {
    const char* text = orEmpty(arg);
    int& method = g_fnGlobals.videoSyncMethod;
    if (!av_strcasecmp(text, "cfr"))
        method = 1;
    else if (!av_strcasecmp(text, "vfr"))
        method = 2;
    else if (!av_strcasecmp(text, "passthrough"))
        method = 0;
    else if (!av_strcasecmp(text, "drop"))
        method = 255;
    else if (method == -1) {
        double d = 0;
        const int ret = fnopt_ParseNumber(name, text, FNOPT_INT, -1, 2, &d);
        if (ret < 0)
            return ret;
        method = static_cast<int>(d);
    }
    return 0;
}

// Sets a process-wide flag, so it is not tied to the file whose options are being parsed.
int optDeinterlace(FnFileOptions*, const char* name, const char*) {
    av_log(nullptr, AV_LOG_WARNING, "-%s is deprecated, use -filter:v yadif instead\n", name);
    g_fnGlobals.deinterlace = 1;
    return 0;
}

// Passes the value on as the library option "channel" after a warning; the result of that routing
// is the result here.
int optVideoChannel(FnFileOptions*, const char*, const char* arg) {
    av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -channel.\n");
    return fnopt_RouteLibraryOption("channel", orEmpty(arg));
}

// Does the same for "standard".
int optVideoStandard(FnFileOptions*, const char*, const char* arg) {
    av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -standard.\n");
    return fnopt_RouteLibraryOption("standard", orEmpty(arg));
}

// The rows of removed options stay in the table so that their use stops the parse with a hint at
// the replacement, rather than counting as an unknown name.
int optRemovedCrop(FnFileOptions*, const char* name, const char*) {
    av_log(nullptr, AV_LOG_FATAL, "Option '%s' has been removed, use the crop filter instead\n",
           name);
    return AVERROR(EINVAL);
}

int optRemovedPad(FnFileOptions*, const char* name, const char*) {
    av_log(nullptr, AV_LOG_FATAL, "Option '%s' has been removed, use the pad filter instead\n",
           name);
    return -1;
}

int optRemovedSameq(FnFileOptions*, const char* name, const char*) {
    av_log(nullptr, AV_LOG_ERROR,
           "Option '%s' was removed. If you are looking for an option to preserve the quality "
           "(which is not what -%s was for), use -qscale 0 or an equivalent quality factor "
           "option.\n",
           name, name);
    return AVERROR(EINVAL);
}

// Replaces a name set before, also one made by the vstats option, so the last of the two options
// counts.
int optVstatsFile(FnFileOptions*, const char*, const char* arg) {
    g_fnGlobals.statsFileName = orEmpty(arg);
    return 0;
}

// Builds the name from the local time of day: 14:05:09 gives "vstats_140509.log". The date is not
// part of it, so a run at the same time on another day uses the same name. The field must copy the
// text, as the buffer is local.
int optVstats(FnFileOptions*, const char*, const char*) {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "vstats_%02d%02d%02d.log", local.tm_hour, local.tm_min,
                  local.tm_sec);
    g_fnGlobals.statsFileName = name;
    return 0;
}

// Asks for the writing side of the protocol list, since a protocol may exist for reading alone.
bool isOutputProtocol(const char* protocol) {
    void* opaque = nullptr;
    while (const char* p = avio_enum_protocols(&opaque, 1))
        if (!std::strcmp(p, protocol))
            return true;
    return false;
}

// Checks the progress target only: nothing reads the progress stream, so nothing is
// opened or created for it.
int optProgress(FnFileOptions*, const char*, const char* arg) {
    const char* value = orEmpty(arg);
    // A single dash means standard output, which FFmpeg addresses as "pipe:".
    const char* url = !std::strcmp(value, "-") ? "pipe:" : value;
    int ret = 0;
    if (!*url)
        ret = AVERROR(EINVAL);
    else {
        // A plain path such as "progress.txt" is reported as the protocol "file", so ordinary file
        // names pass this check.
        const char* protocol = avio_find_protocol_name(url);
        if (!protocol || !isOutputProtocol(protocol))
            ret = AVERROR_PROTOCOL_NOT_FOUND;
    }
    if (ret < 0) {
        char text[64];
        av_strerror(ret, text, sizeof text);
        av_log(nullptr, AV_LOG_ERROR, "Failed to open progress URL \"%s\": %s\n", value, text);
        return ret;
    }
    // Set only after the checks; a refused URL leaves an earlier valid mark as it was.
    g_fnGlobals.progressValid = true;
    return 0;
}

int optFilterComplex(FnFileOptions*, const char*, const char* arg) {
    return fnopt_AddFilterGraph(arg);
}

// Applies the mask to every thread of the process, as sched_setaffinity covers one.
int optCpuAffinity(FnFileOptions*, const char*, const char* arg) {
    // Bit i of the number stands for CPU i, so 5 means CPUs 0 and 2. As the text is read as an
    // int, bits 0 to 30 are the ones a positive number can set.
    const long mask = std::atoi(orEmpty(arg));
    cpu_set_t current;
    CPU_ZERO(&current);
    if (sched_getaffinity(0, sizeof current, &current) != 0)
        return 0;
    const long cpus = sysconf(_SC_NPROCESSORS_CONF);
    unsigned long systemMask = 0;
    unsigned long processMask = 0;
    // Builds both masks, bounded by the bits of a long, because a shift by the full width would be
    // undefined. CPUs beyond that number do not appear in either mask.
    for (long i = 0; i < cpus && i < static_cast<long>(sizeof(long) * 8); ++i) {
        systemMask |= 1UL << i;
        if (CPU_ISSET(i, &current))
            processMask |= 1UL << i;
    }
    const unsigned long wanted = static_cast<unsigned long>(mask);
    // Leaves things as they are, without an error, when the mask equals the current one, names a
    // CPU that is not configured, or is zero. With four CPUs the system mask is 0xF: 0x5 is
    // applied, while 0x10 is ignored.
    if (wanted == processMask || (wanted & ~systemMask) || !wanted)
        return 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long i = 0; i < static_cast<long>(sizeof(long) * 8); ++i)
        if (wanted & (1UL << i))
            CPU_SET(i, &set);
    // Each entry in this folder is named after a thread id. The entries "." and ".." convert to 0
    // and are skipped. A thread that ends during the walk makes its own call fail, and the loop
    // simply goes on. Threads started later inherit the setting from the thread that creates them.
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(tasks)) {
            const int tid = std::atoi(e->d_name);
            if (tid > 0)
                sched_setaffinity(tid, sizeof set, &set);
        }
        closedir(tasks);
    }
    return 0;
}

// Keeps an option acceptable on the command line although it has no effect.
int optIgnore(FnFileOptions*, const char*, const char*) {
    return 0;
}

// An offset instead of an address lets one constant row serve each record, as the field is found
// by adding the offset to the record in use.
#define FN_OFF(field) offsetof(FnFileOptions, field)

// Row that runs a handler; the target pointer and the offset stay empty. Its flags must still say
// whether the option takes an argument and whether it belongs to a file.
constexpr FnOptionRow H(const char* name, int flags, FnOptionHandler handler, const char* help,
                        const char* arg = nullptr) {
    return {name, flags, nullptr, 0, handler, help, arg};
}
// Row that writes through a plain pointer to a global, so its type flags must match the type of
// that variable; the compiler cannot check this through void*. It is not constexpr, so static
// initialisers in other source files must not rely on the table being filled.
FnOptionRow V(const char* name, int flags, void* global, const char* help,
              const char* arg = nullptr) {
    return {name, flags, global, 0, nullptr, help, arg};
}
// Row for a field of the per-file record. The flags tell whether the field is a single value or a
// list with specifiers, and of what type; the wrong flags would make both the store and the
// destructor treat the bytes as something else.
constexpr FnOptionRow F(const char* name, int flags, size_t offset, const char* help,
                        const char* arg = nullptr) {
    return {name, flags, nullptr, offset, nullptr, help, arg};
}

// A short name for the table below. It is a reference to the one global object, so the addresses
// taken through it stay valid across fnopt_ResetGlobals.
FnGlobals& G = g_fnGlobals;

} // namespace

// Help prints rows in this order within each section. The loops here and in the help code stop at
// the null name, so the closing row must stay last. Two names for one field, such as "c" and
// "codec", need the same flags and offset; the destructor then frees the list once. A new list or
// string field needs nothing more than its row to be freed with the record, whereas arrays filled
// by handlers are freed by name in the destructor.
const FnOptionRow g_fnOptionRows[] = {
    H("L", 0x800, fnopt_ShowLicense, "show the license"),
    H("h", 0x800, fnopt_ShowHelp, "show help", "topic"),
    H("?", 0x800, fnopt_ShowHelp, "show help", "topic"),
    H("help", 0x800, fnopt_ShowHelp, "show help", "topic"),
    H("-help", 0x800, fnopt_ShowHelp, "show help", "topic"),
    H("version", 0x800, fnopt_ShowVersion, "show the version"),
    H("formats", 0x800, fnopt_ShowFormats, "list the file formats"),
    H("codecs", 0x800, fnopt_ShowCodecs, "list the codecs"),
    H("decoders", 0x800, fnopt_ShowDecoders, "list the decoders"),
    H("encoders", 0x800, fnopt_ShowEncoders, "list the encoders"),
    H("bsfs", 0x800, fnopt_ShowBsfs, "list the bitstream filters"),
    H("protocols", 0x800, fnopt_ShowProtocols, "list the protocols"),
    H("filters", 0x800, fnopt_ShowFilters, "list the filters"),
    H("pix_fmts", 0x800, fnopt_ShowPixFmts, "list the pixel formats"),
    H("layouts", 0x800, fnopt_ShowLayouts, "list the channel names and standard layouts"),
    H("sample_fmts", 0x800, fnopt_ShowSampleFmts, "list the audio sample formats"),
    H("loglevel", 0x1, fnopt_OptLogLevel, "set libav* logging level", "loglevel"),
    H("v", 0x1, fnopt_OptLogLevel, "set libav* logging level", "loglevel"),
    H("report", 0, fnopt_OptReport, "generate a report"),
    H("max_alloc", 0x1, fnopt_OptMaxAlloc, "set maximum size of a single allocated block", "bytes"),
    H("cpuflags", 0x5, fnopt_OptCpuFlags, "force specific cpu flags", "flags"),
    H("logdir", 0x5, fnopt_OptLogDir, "set the log dir", "directory"),
    H("cpuaff", 0x5, optCpuAffinity, "set the cpu affinity", "cpu"),
    F("f", 0x4009, FN_OFF(format), "force format", "fmt"),
    V("y", 0x2, &G.overwrite, "overwrite output files"),
    V("n", 0x2, &G.neverOverwrite, "do not overwrite output files"),
    F("c", 0x8009, FN_OFF(codecNames), "codec name", "codec"),
    F("codec", 0x8009, FN_OFF(codecNames), "codec name", "codec"),
    F("pre", 0x8009, FN_OFF(presets), "preset name", "preset"),
    H("map", 0x2005, optMap, "choose input streams for an output",
      "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]"),
    H("map_channel", 0x2005, optMapChannel, "route one audio channel",
      "file.stream.channel[:syncfile.syncstream]"),
    F("map_metadata", 0x8009, FN_OFF(metadataMap), "copy metadata from an input",
      "outfile[,metadata]:infile[,metadata]"),
    F("map_chapters", 0x4085, FN_OFF(chaptersInputFile), "copy chapters from an input",
      "input_file_index"),
    F("t", 0x14001, FN_OFF(recordingTime), "limit the duration", "duration"),
    F("fs", 0x4401, FN_OFF(limitFilesize), "limit the file size in bytes", "limit_size"),
    F("ss", 0x14001, FN_OFF(startTime), "set the start time offset", "time_off"),
    F("itsoffset", 0x14005, FN_OFF(inputTsOffset), "set the input ts offset", "time_off"),
    F("itsscale", 0x28005, FN_OFF(tsScales), "set the input ts scale", "scale"),
    H("timestamp", 0x2001, optTimestamp, "set the creation time ('now' for now)", "time"),
    F("metadata", 0x8009, FN_OFF(metadata), "add a metadata entry", "string=string"),
    H("dframes", 0x2005, optFramesAlias, "limit the number of data frames", "number"),
    V("benchmark", 0x6, &G.benchmark, "time the run"),
    V("benchmark_all", 0x6, &G.benchmarkAll, "time every step"),
    H("progress", 0x5, optProgress, "write progress for programs", "url"),
    V("stdin", 0x6, &G.stdinInteraction, "enable or disable interaction on standard input"),
    H("timelimit", 0x5, fnopt_OptTimeLimit, "set max runtime in seconds", "limit"),
    V("dump", 0x6, &G.dumpPackets, "dump every input packet"),
    V("hex", 0x6, &G.hexDump, "dump packet payloads too"),
    F("re", 0x4006, FN_OFF(rateEmu), "read input at native frame rate", ""),
    H("target", 0x2001, optTarget,
      "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\", \"dv50\", \"pal-vcd\", "
      "\"ntsc-svcd\", ...)",
      "type"),
    H("vsync", 0x5, optVsync, "choose the video sync method", ""),
    V("async", 0x85, &G.audioSyncMethod, "choose the audio sync method", ""),
    V("adrift_threshold", 0x105, &G.audioDriftThreshold, "set the audio drift threshold",
      "threshold"),
    V("copyts", 0x6, &G.copyTs, "keep the input timestamps"),
    V("copytb", 0x85, &G.copyTimebase, "take the input time base when copying", "mode"),
    F("shortest", 0x4006, FN_OFF(shortest), "stop with the shortest input"),
    V("dts_delta_threshold", 0x105, &G.dtsDeltaThreshold, "set the timestamp jump threshold",
      "threshold"),
    V("dts_error_threshold", 0x105, &G.dtsErrorThreshold, "set the timestamp error threshold",
      "threshold"),
    V("xerror", 0x6, &G.exitOnError, "stop at the first error", "error"),
    F("copyinkf", 0x8006, FN_OFF(copyInitialNonkeyframes), "keep leading non-key frames"),
    F("copypriorss", 0x8085, FN_OFF(copyPriorStart), "keep or drop frames before the start"),
    F("frames", 0x8401, FN_OFF(maxFrames), "limit the number of frames", "number"),
    F("tag", 0x800d, FN_OFF(codecTags), "force codec tag/fourcc", "fourcc/tag"),
    F("q", 0x28005, FN_OFF(qscale), "use a fixed quality scale", "q"),
    H("qscale", 0x2005, optQscale, "use a fixed quality scale", "q"),
    H("profile", 0x2005, optProfile, "set the codec profile", "profile"),
    F("filter", 0x8009, FN_OFF(filters), "set the stream's filter graph", "filter_graph"),
    F("reinit_filter", 0x8081, FN_OFF(reinitFilters), "rebuild filters when the input changes", ""),
    H("filter_complex", 0x5, optFilterComplex, "add a complex filter graph", "graph_description"),
    V("stats", 0x2, &G.printStats, "print progress while running"),
    H("attach", 0x2005, optAttach, "attach a file to the output", "filename"),
    F("dump_attachment", 0x800d, FN_OFF(dumpAttachment), "extract an attachment into a file",
      "filename"),
    V("debug_ts", 0x6, &G.debugTs, "print timestamp details"),
    H("heartbeat", 0x5, optIgnore, "set a file to write the heartbeat"),
    H("vframes", 0x2011, optFramesAlias, "limit the number of video frames", "number"),
    F("r", 0x8019, FN_OFF(frameRates), "set frame rate (Hz value, fraction or abbreviation)",
      "rate"),
    F("s", 0x8219, FN_OFF(frameSizes), "set frame size (WxH or abbreviation)", "size"),
    F("aspect", 0x8019, FN_OFF(frameAspectRatios), "set the display aspect ratio", "aspect"),
    F("pix_fmt", 0x801d, FN_OFF(frameFormats), "set pixel format", "format"),
    V("bits_per_raw_sample", 0x91, &G.bitsPerRawSample, "set bits per raw sample", "number"),
    H("croptop", 0x11, optRemovedCrop, "removed: use the crop filter", "size"),
    H("cropbottom", 0x11, optRemovedCrop, "removed: use the crop filter", "size"),
    H("cropleft", 0x11, optRemovedCrop, "removed: use the crop filter", "size"),
    H("cropright", 0x11, optRemovedCrop, "removed: use the crop filter", "size"),
    H("padtop", 0x11, optRemovedPad, "removed: use the pad filter", "size"),
    H("padbottom", 0x11, optRemovedPad, "removed: use the pad filter", "size"),
    H("padleft", 0x11, optRemovedPad, "removed: use the pad filter", "size"),
    H("padright", 0x11, optRemovedPad, "removed: use the pad filter", "size"),
    H("padcolor", 0x11, optRemovedPad, "removed: use the pad filter", "color"),
    V("intra", 0x16, &G.intraOnly, "intra frames only (deprecated)"),
    F("vn", 0x4012, FN_OFF(videoDisable), "disable video"),
    V("vdt", 0x95, &G.discardThreshold, "set the discard threshold", "n"),
    F("rc_override", 0x801d, FN_OFF(rcOverrides), "override rate control for intervals",
      "override"),
    H("vcodec", 0x2011, optCodecAlias, "force video codec ('copy' to copy stream)", "codec"),
    H("sameq", 0x14, optRemovedSameq, "removed"),
    H("same_quant", 0x14, optRemovedSameq, "removed"),
    H("timecode", 0x2011, optTimecode, "set the initial timecode", "hh:mm:ss[:;.]ff"),
    F("pass", 0x8091, FN_OFF(passes), "choose the pass number (1 to 3)", "n"),
    F("passlogfile", 0x801d, FN_OFF(passLogfiles), "choose the pass log file prefix", "prefix"),
    H("deinterlace", 0x14, optDeinterlace, "de-interlace (deprecated: use yadif)"),
    V("psnr", 0x16, &G.psnr, "compute the PSNR of encoded frames"),
    H("vstats", 0x14, optVstats, "write video statistics to a file"),
    H("vstats_file", 0x15, optVstatsFile, "write video statistics to this file", "file"),
    H("vf", 0x2011, optFilterAlias, "set the video filters", "filter_graph"),
    F("intra_matrix", 0x801d, FN_OFF(intraMatrices), "set the intra matrix", "matrix"),
    F("inter_matrix", 0x801d, FN_OFF(interMatrices), "set the inter matrix", "matrix"),
    F("top", 0x8095, FN_OFF(topFieldFirst), "top=1/bottom=0/auto=-1 field first", ""),
    V("dc", 0x95, &G.intraDcPrecision, "set the intra DC precision", "precision"),
    H("vtag", 0x2015, optTypedAlias, "force the video tag/fourcc", "fourcc/tag"),
    V("qphist", 0x16, &G.qpHistogram, "show the QP histogram"),
    F("force_fps", 0x8016, FN_OFF(forceFps), "keep the chosen frame rate as it is"),
    H("streamid", 0x2015, optStreamId, "set an output stream id", "streamIndex:value"),
    F("force_key_frames", 0x801d, FN_OFF(forcedKeyFrames), "force key frames at these times",
      "timestamps"),
    H("b", 0x2011, optBitrate, "video bitrate (better: -b:v)", "bitrate"),
    H("aframes", 0x2021, optFramesAlias, "limit the number of audio frames", "number"),
    H("aq", 0x2021, optAudioQuality, "set the audio quality", "quality"),
    F("ar", 0x80a1, FN_OFF(audioSampleRates), "set audio sampling rate (in Hz)", "rate"),
    F("ac", 0x80a1, FN_OFF(audioChannels), "set number of audio channels", "channels"),
    F("an", 0x4022, FN_OFF(audioDisable), "disable audio"),
    H("acodec", 0x2021, optCodecAlias, "force audio codec ('copy' to copy stream)", "codec"),
    H("atag", 0x2025, optTypedAlias, "force the audio tag/fourcc", "fourcc/tag"),
    V("vol", 0xa1, &G.audioVolume, "change the audio volume (256 keeps it)", "volume"),
    F("sample_fmt", 0x802d, FN_OFF(sampleFormats), "set the sample format", "format"),
    H("channel_layout", 0x2025, optChannelLayout, "set channel layout", "layout"),
    H("af", 0x2021, optFilterAlias, "set the audio filters", "filter_graph"),
    F("sn", 0x4202, FN_OFF(subtitleDisable), "disable subtitles"),
    H("scodec", 0x2201, optCodecAlias, "force subtitle codec ('copy' to copy stream)", "codec"),
    H("stag", 0x2205, optTypedAlias, "force the subtitle tag/fourcc", "fourcc/tag"),
    F("fix_sub_duration", 0x8206, FN_OFF(fixSubDuration), "fix subtitles duration"),
    H("vc", 0x15, optVideoChannel, "video channel (deprecated: use -channel)", "channel"),
    H("tvstd", 0x15, optVideoStandard, "TV standard (deprecated: use -standard)", "standard"),
    V("isync", 0x6, &g_fnInputSync, "does nothing (deprecated)"),
    F("muxdelay", 0x4105, FN_OFF(muxMaxDelay), "set the largest demux-decode delay", "seconds"),
    F("muxpreload", 0x4105, FN_OFF(muxPreload), "set the first demux-decode delay", "seconds"),
    F("bsf", 0x800d, FN_OFF(bitstreamFilters), "set bitstream filters (comma-separated)",
      "bitstream_filters"),
    H("absf", 0x2025, optTypedAlias, "audio bitstream filters (deprecated)", "bitstream_filters"),
    H("vbsf", 0x2015, optTypedAlias, "video bitstream filters (deprecated)", "bitstream_filters"),
    H("apre", 0x2025, optPreset, "set the audio options to the indicated preset", "preset"),
    H("vpre", 0x2015, optPreset, "set the video options to the indicated preset", "preset"),
    H("spre", 0x2205, optPreset, "set the subtitle options to the indicated preset", "preset"),
    H("fpre", 0x2005, optPreset, "set options from indicated preset file", "filename"),
    H("dcodec", 0x3005, optCodecAlias, "force data codec ('copy' to copy stream)", "codec"),
    F("dn", 0x4012, FN_OFF(dataDisable), "disable data"),
    {nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr},
};
