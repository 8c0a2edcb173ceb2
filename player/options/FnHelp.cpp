// Help, version and the listings: the exit rows of the option table. They print what
// the FFmpeg libraries in this process offer and end the parse without an input.

#include "options/FnOptions.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavdevice/version.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Handlers for the options that print information and stop. They share one signature, write their
// text through out(), and return 0 even when a requested name is unknown. The target stream is the
// shared g_out, where null stands for stdout. Help and version also swap FFmpeg's log callback
// first, so that av_log text and av_opt_show2 output land in that same stream. Help for options
// walks g_fnOptionRows and picks rows by their flag bits; the listings walk the iterators of the
// FFmpeg libraries instead.
std::atomic<FILE*> g_out{nullptr};

// The format attribute makes the compiler check the arguments against the format text. The stream
// is looked up again on each call, so a change through fnopt_SetOutput applies from the next call
// on.
void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(fnopt_Output(), format, args);
    va_end(args);
}

// While help or version is in force, every FFmpeg message is printed as it is.
void helpPrinter(void*, int, const char* format, va_list args) {
    // vfprintf uses up the list it is given, so it gets a copy and the caller's list stays usable.
    // The level argument is ignored: even a message below the current log level is printed,
    // without a prefix.
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(fnopt_Output(), format, copy);
    va_end(copy);
}

// The callback belongs to the whole process, so it stays in force after the handler returns, until
// another av_log_set_callback call replaces it. Call this before anything that reports through
// av_log, or the text goes to the previous callback.
void installHelpPrinter() {
    av_log_set_callback(&helpPrinter);
}

// Takes a plain int so that codec types and filter pad types both fit. A type outside the five
// named ones, such as AVMEDIA_TYPE_UNKNOWN, gives '?'.
char typeLetter(int type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return 'V';
    case AVMEDIA_TYPE_AUDIO:
        return 'A';
    case AVMEDIA_TYPE_DATA:
        return 'D';
    case AVMEDIA_TYPE_SUBTITLE:
        return 'S';
    case AVMEDIA_TYPE_ATTACHMENT:
        return 'T';
    default:
        return '?';
    }
}

// Passing null to a %s conversion or to a std::string constructor is undefined, and many FFmpeg
// description fields may be null.
const char* orEmpty(const char* s) {
    return s ? s : "";
}

// av_opt_show2 takes the class by the address of a pointer to it, as an object would be.
void showPrivateOptions(const AVClass* cls, void*, int flags, int) {
    av_opt_show2(&cls, nullptr, flags, 0);
}

// Codec descriptions by media type, then name.
std::vector<const AVCodecDescriptor*> sortedDescriptors() {
    std::vector<const AVCodecDescriptor*> all;
    for (const AVCodecDescriptor* d = avcodec_descriptor_next(nullptr); d;
         d = avcodec_descriptor_next(d))
        all.push_back(d);
    // Types compare by enum value, which puts video before audio, then data, subtitles and
    // attachments. Names compare by bytes, so upper case sorts before lower case.
    std::sort(all.begin(), all.end(), [](const AVCodecDescriptor* a, const AVCodecDescriptor* b) {
        if (a->type != b->type)
            return a->type < b->type;
        return std::strcmp(a->name, b->name) < 0;
    });
    return all;
}

// Collects the encoders or decoders of one codec id, in the order in which libavcodec iterates
// them. printCodecList relies on that order, as it looks at the first entry alone. The opaque
// iterator has to start as null.
std::vector<const AVCodec*> codecsFor(AVCodecID id, bool encoder) {
    std::vector<const AVCodec*> found;
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it))
        if (c->id == id && (encoder ? av_codec_is_encoder(c) : av_codec_is_decoder(c)))
            found.push_back(c);
    return found;
}

void printCodecList(const AVCodecDescriptor* d, bool encoder) {
    const std::vector<const AVCodec*> list = codecsFor(d->id, encoder);
    // Nothing is printed when the first implementation bears the codec's own name, even if others
    // follow it. With the list {libx264, libx264rgb} for the codec h264 the output is " (encoders:
    // libx264 libx264rgb )". The empty test has to come first, as front() needs an element.
    if (list.empty() || !std::strcmp(list.front()->name, d->name))
        return;
    out(" (%s: ", encoder ? "encoders" : "decoders");
    for (const AVCodec* c : list)
        out("%s ", c->name);
    out(")");
}

// Prints one implementation's capabilities. The optional lists of AVCodec are null when the codec
// states no restriction, and then their heading is left out too.
void showCodecDescription(const AVCodec* c, bool encoder) {
    out("%s %s [%s]:\n", encoder ? "Encoder" : "Decoder", c->name, orEmpty(c->long_name));
    if (c->type == AVMEDIA_TYPE_VIDEO) {
        const bool frame = c->capabilities & AV_CODEC_CAP_FRAME_THREADS;
        const bool slice = c->capabilities & AV_CODEC_CAP_SLICE_THREADS;
        out("    Threading capabilities: %s\n", frame && slice ? "frame and slice"
                                                : frame        ? "frame"
                                                : slice        ? "slice"
                                                               : "no");
    }
    if (c->supported_framerates) {
        out("    Supported framerates:");
        // Each list has its own end mark: a rate with numerator 0 here, 0 for sample rates, and a
        // layout without channels for channel layouts.
        for (const AVRational* r = c->supported_framerates; r->num; ++r)
            out(" %d/%d", r->num, r->den);
        out("\n");
    }
    if (c->pix_fmts) {
        out("    Supported pixel formats:");
        // The end mark is AV_PIX_FMT_NONE, which is -1. A test for zero would stop at the real
        // format whose value is 0. The same holds for the sample formats below.
        for (const AVPixelFormat* p = c->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            out(" %s", orEmpty(av_get_pix_fmt_name(*p)));
        out("\n");
    }
    if (c->supported_samplerates) {
        out("    Supported sample rates:");
        for (const int* r = c->supported_samplerates; *r; ++r)
            out(" %d", *r);
        out("\n");
    }
    if (c->sample_fmts) {
        out("    Supported sample formats:");
        for (const AVSampleFormat* f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            out(" %s", orEmpty(av_get_sample_fmt_name(*f)));
        out("\n");
    }
    if (c->ch_layouts) {
        out("    Supported channel layouts:");
        for (const AVChannelLayout* l = c->ch_layouts; l->nb_channels; ++l) {
            char name[128];
            // A layout that cannot be described is left out of the line, as name would hold no
            // usable text.
            if (av_channel_layout_describe(l, name, sizeof name) >= 0)
                out(" %s", name);
        }
        out("\n");
    }
    // The flag narrows the private options to those meant for the direction asked for, since one
    // class can carry both kinds.
    if (c->priv_class)
        showPrivateOptions(c->priv_class, nullptr,
                           encoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM, 0);
}

// Looks for an implementation of that exact name first, then for a codec description. So
// "encoder=libx264" describes one encoder, while "encoder=h264" describes each encoder of that
// codec when none is itself called h264. Failures are told through av_log, which the installed
// printer sends to the help stream.
void showCodecHelp(const std::string& name, bool encoder) {
    if (name.empty()) {
        av_log(nullptr, AV_LOG_ERROR, "No codec name specified.\n");
        return;
    }
    const AVCodec* c = encoder ? avcodec_find_encoder_by_name(name.c_str())
                               : avcodec_find_decoder_by_name(name.c_str());
    if (c) {
        showCodecDescription(c, encoder);
        return;
    }
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str());
    if (!d) {
        av_log(nullptr, AV_LOG_ERROR, "Codec '%s' is not recognized by FFmpeg.\n", name.c_str());
        return;
    }
    // The codec is known by now, so an empty list means that this build has no implementation for
    // the wanted direction. That gets a message different from the one for an unknown name.
    const std::vector<const AVCodec*> list = codecsFor(d->id, encoder);
    if (list.empty()) {
        av_log(nullptr, AV_LOG_ERROR,
               "Codec '%s' is known to FFmpeg, but no %s for it are available. FFmpeg might "
               "need to be recompiled with additional external libraries.\n",
               name.c_str(), encoder ? "encoders" : "decoders");
        return;
    }
    for (const AVCodec* each : list)
        showCodecDescription(each, encoder);
}

// Formats can name a default codec id that has no description; "unknown" keeps the caller's %s
// valid.
const char* codecName(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d ? d->name : "unknown";
}

void showFormatHelp(const std::string& name, bool muxer) {
    if (!muxer) {
        const AVInputFormat* f = av_find_input_format(name.c_str());
        // The name is empty when the topic came without "=name", as in "-h demuxer". It is refused
        // here whatever the lookup gave.
        if (name.empty() || !f) {
            av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name.c_str());
            return;
        }
        out("Demuxer %s [%s]:\n", f->name, orEmpty(f->long_name));
        if (f->extensions)
            out("    Common extensions: %s.\n", f->extensions);
        if (f->priv_class)
            showPrivateOptions(f->priv_class, nullptr, AV_OPT_FLAG_DECODING_PARAM, 0);
        return;
    }
    // With file name and MIME type null, the short name alone decides the match.
    const AVOutputFormat* f = av_guess_format(name.c_str(), nullptr, nullptr);
    if (name.empty() || !f) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name.c_str());
        return;
    }
    out("Muxer %s [%s]:\n", f->name, orEmpty(f->long_name));
    if (f->extensions)
        out("    Common extensions: %s.\n", f->extensions);
    if (f->mime_type)
        out("    Mime type: %s.\n", f->mime_type);
    if (f->video_codec != AV_CODEC_ID_NONE)
        out("    Default video codec: %s.\n", codecName(f->video_codec));
    if (f->audio_codec != AV_CODEC_ID_NONE)
        out("    Default audio codec: %s.\n", codecName(f->audio_codec));
    if (f->subtitle_codec != AV_CODEC_ID_NONE)
        out("    Default subtitle codec: %s.\n", codecName(f->subtitle_codec));
    if (f->priv_class)
        showPrivateOptions(f->priv_class, nullptr, AV_OPT_FLAG_ENCODING_PARAM, 0);
}

// A filter over the flag bits of the option rows, with the title to print above the rows that
// pass. A row needs each bit of required, must have no bit of refused, and needs at least one bit
// of alternatives unless that is 0. Sections without always set appear for "long" and "full" only.
struct HelpSection {
    const char* title;
    int required;
    int refused;
    int alternatives;
    bool always;
};

void showRows(const HelpSection& s) {
    bool titled = false;
    // The table ends at the row whose name is null.
    for (const FnOptionRow* r = g_fnOptionRows; r->name; ++r) {
        const int f = r->flags;
        if ((f & s.required) != s.required || (f & s.refused) ||
            (s.alternatives && !(f & s.alternatives)))
            continue;
        // The title waits for the first row that passes, so a section without rows prints just the
        // blank line at the end.
        if (!titled) {
            out("%s\n", s.title);
            titled = true;
        }
        // Holds 63 characters and the terminator; snprintf cuts a longer name and argument text.
        // The column is padded to 17 characters, and longer text pushes the help text to the
        // right.
        char left[64];
        if (r->argName)
            std::snprintf(left, sizeof left, "%s %s", r->name, r->argName);
        else
            std::snprintf(left, sizeof left, "%s", r->name);
        out("-%-17s  %s\n", left, orEmpty(r->help));
    }
    out("\n");
}

// Prints the options of a class and of its direct children, such as the private options of single
// codecs under the codec context class. Flags select options having at least one of the given
// bits.
void showClassOptions(const AVClass* cls, int flags) {
    av_opt_show2(&cls, nullptr, flags, 0);
    out("\n");
    void* it = nullptr;
    while (const AVClass* child = av_opt_child_class_iterate(cls, &it)) {
        av_opt_show2(&child, nullptr, flags, 0);
        out("\n");
    }
}

// An empty topic gives the basic sections, "long" adds the advanced ones, and "full" adds the
// options of the FFmpeg libraries. Another topic is reported and then treated like the empty one.
void showOptionHelp(const std::string& topic) {
    const bool full = topic == "full";
    const bool advanced = full || topic == "long";
    if (!advanced && !topic.empty())
        av_log(nullptr, AV_LOG_ERROR, "Unknown help option '%s'.\n", topic.c_str());
    av_log(nullptr, AV_LOG_INFO, "Hyper fast Audio and Video encoder\n");
    av_log(nullptr, AV_LOG_INFO,
           "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n",
           "ffmpeg");
    av_log(nullptr, AV_LOG_INFO, "\n");
    out("Getting help:\n    -h      -- print basic options\n    -h long -- print more options\n"
        "    -h full -- print all options (including all format and codec specific options, "
        "very long)\n    See man %s for detailed description of the options.\n\n",
        "ffmpeg");
    // A row with one of these bits belongs to a file rather than to the whole run. The global
    // sections refuse these bits, and the per-file sections ask for one of them.
    const int perFile = FNOPT_PERFILE | FNOPT_OFFSET | FNOPT_SPEC;
    // The sections print in this order and may overlap: a global row marked FNOPT_VIDEO that is
    // not for experts fits both the global and the video section. The subtitle section refuses
    // nothing, so its expert rows show in basic help too.
    const HelpSection sections[] = {
        {"Print help / information / capabilities:", FNOPT_EXIT, 0, 0, true},
        {"Global options (affect whole program instead of just one file:", 0,
         perFile | FNOPT_EXIT | FNOPT_EXPERT, 0, true},
        {"Advanced global options:", FNOPT_EXPERT, perFile | FNOPT_EXIT, 0, false},
        {"Per-file main options:", 0,
         FNOPT_EXPERT | FNOPT_AUDIO | FNOPT_VIDEO | FNOPT_SUBTITLE | FNOPT_EXIT, perFile, true},
        {"Advanced per-file options:", FNOPT_EXPERT, FNOPT_AUDIO | FNOPT_VIDEO | FNOPT_SUBTITLE,
         perFile, false},
        {"Video options:", FNOPT_VIDEO, FNOPT_EXPERT | FNOPT_AUDIO, 0, true},
        {"Advanced Video options:", FNOPT_EXPERT | FNOPT_VIDEO, FNOPT_AUDIO, 0, false},
        {"Audio options:", FNOPT_AUDIO, FNOPT_EXPERT | FNOPT_VIDEO, 0, true},
        {"Advanced Audio options:", FNOPT_EXPERT | FNOPT_AUDIO, FNOPT_VIDEO, 0, false},
        {"Subtitle options:", FNOPT_SUBTITLE, 0, 0, true},
    };
    for (const HelpSection& s : sections)
        if (s.always || advanced)
            showRows(s);
    out("\n");
    if (!full)
        return;
    // An option passes with either bit, so this keeps encoding and decoding options alike. The
    // resampler and the filters are asked by their audio and filtering bits below.
    const int both = AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_DECODING_PARAM;
    showClassOptions(avcodec_get_class(), both);
    showClassOptions(avformat_get_class(), both);
    showClassOptions(sws_get_class(), both);
    showClassOptions(swr_get_class(), AV_OPT_FLAG_AUDIO_PARAM);
    showClassOptions(avfilter_get_class(), AV_OPT_FLAG_FILTERING_PARAM);
}

// Shows the version of the headers used to build, then that of the library loaded now; a
// difference reveals a swapped library. Each number packs major, minor and micro as 16, 8 and 8
// bits: 0x3C1F66 gives 60, 31 and 102.
void printLibVersion(const char* name, unsigned built, unsigned runtime) {
    av_log(nullptr, AV_LOG_INFO, "%slib%-11s %2d.%3d.%3d / %2d.%3d.%3d\n", "", name,
           AV_VERSION_MAJOR(built), AV_VERSION_MINOR(built), AV_VERSION_MICRO(built),
           AV_VERSION_MAJOR(runtime), AV_VERSION_MINOR(runtime), AV_VERSION_MICRO(runtime));
}

// libavdevice is not linked: it brings some eighty libraries (cameras, sound servers, X)
// that every host would map at start for this one number. It stays loaded once opened,
// since some of those libraries cannot be unloaded safely. 0 when it is not installed.
unsigned avdeviceVersion() {
    // The major version comes from the headers, so a library with another major version, and
    // perhaps another interface, is not opened.
    const std::string soname = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
    void* lib = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib)
        return 0;
    using VersionFn = unsigned (*)();
    // dlsym gives null when the library lacks the symbol, and the result is then 0 as well.
    const auto version = reinterpret_cast<VersionFn>(dlsym(lib, "avdevice_version"));
    return version ? version() : 0;
}

} // namespace

// The stream is borrowed: nothing here closes it, so whoever set it must keep it open while
// handlers may still print.
FILE* fnopt_Output() {
    FILE* f = g_out.load();
    return f ? f : stdout;
}

// Null switches back to stdout. The atomic covers the pointer itself, not the order of text
// written by several threads.
void fnopt_SetOutput(FILE* f) {
    g_out.store(f);
}

int fnopt_ShowHelp(FnFileOptions*, const char*, const char* arg) {
    installHelpPrinter();
    std::string topic = orEmpty(arg);
    std::string param;
    // Splits at the first '=': "decoder=h264" becomes topic "decoder" and param "h264". Without
    // '=' param stays empty, which the codec and format branches report as an error.
    const size_t eq = topic.find('=');
    if (eq != std::string::npos) {
        param = topic.substr(eq + 1);
        topic.erase(eq);
    }
    if (topic == "version")
        out("ffmpeg version info: %s\n", "ffmpeg compiled under VC. Internal version 0.3");
    else if (topic == "decoder" || topic == "encoder")
        showCodecHelp(param, topic == "encoder");
    else if (topic == "demuxer" || topic == "muxer")
        showFormatHelp(param, topic == "muxer");
    else
        showOptionHelp(topic);
    return 0;
}

// The banner and the configuration line are constant text. The library lines are worked out at
// each call from the headers and the loaded libraries.
int fnopt_ShowVersion(FnFileOptions*, const char*, const char*) {
    installHelpPrinter();
    av_log(nullptr, AV_LOG_INFO, "%s version 1.1", "ffmpeg");
    av_log(nullptr, AV_LOG_INFO, "\n");
    av_log(nullptr, AV_LOG_INFO, "%sbuilt on %s %s with %s\n", "", "May 22 2015", "16:48:52",
           "gcc 4.7.0 (GCC)");
    av_log(nullptr, AV_LOG_INFO,
           "%sconfiguration: --enable-shared --enable-gpl --enable-nonfree --enable-version3 "
           "--disable-doc --enable-memalign-hack --enable-pthreads --enable-libfaac "
           "--enable-libopencore-amrnb --enable-libopencore-amrwb --enable-libmp3lame "
           "--enable-libvorbis --enable-libopenjpeg --enable-libspeex --enable-libtheora "
           "--enable-bzlib --enable-libgsm --enable-libschroedinger --enable-libvpx "
           "--enable-avresample --enable-libx264 --enable-libx265 --extra-cflags='-DWINDOWS "
           "-D_WIN32' --extra-libs='-lx264 -lvpx -lxvidcore -lpthread '\n",
           "");
    printLibVersion("avutil", LIBAVUTIL_VERSION_INT, avutil_version());
    printLibVersion("avcodec", LIBAVCODEC_VERSION_INT, avcodec_version());
    printLibVersion("avformat", LIBAVFORMAT_VERSION_INT, avformat_version());
    // This library's run-time number is looked up by name, so it reads 0.0.0 when the library
    // cannot be opened.
    printLibVersion("avdevice", LIBAVDEVICE_VERSION_INT, avdeviceVersion());
    printLibVersion("avfilter", LIBAVFILTER_VERSION_INT, avfilter_version());
    printLibVersion("swscale", LIBSWSCALE_VERSION_INT, swscale_version());
    printLibVersion("swresample", LIBSWRESAMPLE_VERSION_INT, swresample_version());
    printLibVersion("postproc", LIBPOSTPROC_VERSION_INT, postproc_version());
    return 0;
}

int fnopt_ShowLicense(FnFileOptions*, const char*, const char*) {
    out("This version of %s has nonfree parts compiled in.\nTherefore it is not legally "
        "redistributable.\n",
        "ffmpeg");
    return 0;
}

int fnopt_ShowFormats(FnFileOptions*, const char*, const char*) {
    // One output line: a demuxer and a muxer of the same name merge into it. The text pointers are
    // FFmpeg's own and are not freed.
    struct Entry {
        bool demuxer = false;
        bool muxer = false;
        const char* muxerLong = nullptr;
        const char* demuxerLong = nullptr;
    };
    std::map<std::string, Entry> names; // byte order of the names
    void* it = nullptr;
    while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
        Entry& e = names[f->name];
        e.demuxer = true;
        e.demuxerLong = f->long_name;
    }
    // The iterator must go back to null; it still holds the position of the finished demuxer walk.
    it = nullptr;
    while (const AVOutputFormat* f = av_muxer_iterate(&it)) {
        Entry& e = names[f->name];
        e.muxer = true;
        e.muxerLong = f->long_name;
    }
    out("File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n");
    for (const auto& [name, e] : names) {
        // The muxer's description wins when both exist. Names merge only when equal as a whole:
        // the demuxer "mov,mp4,m4a,3gp,3g2,mj2" and the muxer "mov" stay two lines.
        const char* longName = e.muxer ? e.muxerLong : e.demuxerLong;
        out(" %s%s %-15s %s\n", e.demuxer ? "D" : " ", e.muxer ? "E" : " ", name.c_str(),
            longName ? longName : " ");
    }
    return 0;
}

int fnopt_ShowCodecs(FnFileOptions*, const char*, const char*) {
    out("Codecs:\n D..... = Decoding supported\n .E.... = Encoding supported\n ..V... = Video "
        "codec\n ..A... = Audio codec\n ..S... = Subtitle codec\n ...I.. = Intra frame-only "
        "codec\n ....L. = Lossy compression\n .....S = Lossless compression\n -------\n");
    for (const AVCodecDescriptor* d : sortedDescriptors()) {
        // Six flag columns follow the legend above. The first two ask whether this build has a
        // decoder or encoder for the id, so a described codec without either still gets a line
        // with dots.
        out(" %c%c%c%c%c%c", avcodec_find_decoder(d->id) ? 'D' : '.',
            avcodec_find_encoder(d->id) ? 'E' : '.', typeLetter(d->type),
            (d->props & AV_CODEC_PROP_INTRA_ONLY) ? 'I' : '.',
            (d->props & AV_CODEC_PROP_LOSSY) ? 'L' : '.',
            (d->props & AV_CODEC_PROP_LOSSLESS) ? 'S' : '.');
        out(" %-20s %s", d->name, orEmpty(d->long_name));
        printCodecList(d, false);
        printCodecList(d, true);
        out("\n");
    }
    return 0;
}

namespace {

// Shared by the encoder and decoder listings. Walking the sorted descriptions and then the codecs
// of each id groups implementations by media type and codec name, where the library's own
// iteration order would mix them.
int showCoders(bool encoder) {
    out("%s:\n V..... = Video\n A..... = Audio\n S..... = Subtitle\n .F.... = Frame-level "
        "multithreading\n ..S... = Slice-level multithreading\n ...X.. = Codec is "
        "experimental\n ....B. = Supports draw_horiz_band\n .....D = Supports direct "
        "rendering method 1\n ------\n",
        encoder ? "Encoders" : "Decoders");
    for (const AVCodecDescriptor* d : sortedDescriptors()) {
        for (const AVCodec* c : codecsFor(d->id, encoder)) {
            const int caps = c->capabilities;
            out(" %c%c%c%c%c%c", typeLetter(c->type),
                (caps & AV_CODEC_CAP_FRAME_THREADS) ? 'F' : '.',
                (caps & AV_CODEC_CAP_SLICE_THREADS) ? 'S' : '.',
                (caps & AV_CODEC_CAP_EXPERIMENTAL) ? 'X' : '.',
                (caps & AV_CODEC_CAP_DRAW_HORIZ_BAND) ? 'B' : '.',
                (caps & AV_CODEC_CAP_DR1) ? 'D' : '.');
            out(" %-20s %s", c->name, orEmpty(c->long_name));
            // Names the codec when the implementation is called something else, as for libx264,
            // which prints "(codec h264)".
            if (std::strcmp(c->name, d->name))
                out(" (codec %s)", d->name);
            out("\n");
        }
    }
    return 0;
}

} // namespace

int fnopt_ShowDecoders(FnFileOptions*, const char*, const char*) {
    return showCoders(false);
}

int fnopt_ShowEncoders(FnFileOptions*, const char*, const char*) {
    return showCoders(true);
}

int fnopt_ShowBsfs(FnFileOptions*, const char*, const char*) {
    out("Bitstream filters:\n");
    void* it = nullptr;
    while (const AVBitStreamFilter* f = av_bsf_iterate(&it))
        out("%s\n", f->name);
    out("\n");
    return 0;
}

int fnopt_ShowProtocols(FnFileOptions*, const char*, const char*) {
    out("Supported file protocols:\nInput:\n");
    void* it = nullptr;
    // The second argument chooses the direction: 0 lists protocols for reading, 1 those for
    // writing. The iterator is reset between the two walks.
    while (const char* name = avio_enum_protocols(&it, 0))
        out("%s\n", name);
    out("Output:\n");
    it = nullptr;
    while (const char* name = avio_enum_protocols(&it, 1))
        out("%s\n", name);
    return 0;
}

int fnopt_ShowFilters(FnFileOptions*, const char*, const char*) {
    out("Filters:\n");
    void* it = nullptr;
    while (const AVFilter* f = av_filter_iterate(&it)) {
        // Builds a picture of the pads, inputs first: one video input and output give "V->V", and
        // a video source without inputs gives "|->V".
        std::string pads;
        for (int side = 0; side < 2; ++side) {
            const AVFilterPad* list = side ? f->outputs : f->inputs;
            const unsigned count = avfilter_filter_pad_count(f, side);
            if (side)
                pads += "->";
            // Stops adding letters once the text has 60 characters, which bounds the column for
            // filters with many pads.
            for (unsigned i = 0; i < count && pads.size() < 60; ++i)
                pads += typeLetter(avfilter_pad_get_type(list, static_cast<int>(i)));
            if (!count)
                pads += '|';
        }
        out("%-16s %-10s %s\n", f->name, pads.c_str(), orEmpty(f->description));
    }
    return 0;
}

int fnopt_ShowPixFmts(FnFileOptions*, const char*, const char*) {
    out("Pixel formats:\nI.... = Supported Input  format for conversion\n.O... = Supported "
        "Output format for conversion\n..H.. = Hardware accelerated format\n...P. = Paletted "
        "format\n....B = Bitstream format\nFLAGS NAME            NB_COMPONENTS "
        "BITS_PER_PIXEL\n-----\n");
    for (const AVPixFmtDescriptor* d = av_pix_fmt_desc_next(nullptr); d;
         d = av_pix_fmt_desc_next(d)) {
        const AVPixelFormat id = av_pix_fmt_desc_get_id(d);
        out("%c%c%c%c%c %-16s       %d            %2d\n", sws_isSupportedInput(id) ? 'I' : '.',
            sws_isSupportedOutput(id) ? 'O' : '.', (d->flags & AV_PIX_FMT_FLAG_HWACCEL) ? 'H' : '.',
            (d->flags & AV_PIX_FMT_FLAG_PAL) ? 'P' : '.',
            (d->flags & AV_PIX_FMT_FLAG_BITSTREAM) ? 'B' : '.', d->name, d->nb_components,
            av_get_bits_per_pixel(d));
    }
    return 0;
}

int fnopt_ShowLayouts(FnFileOptions*, const char*, const char*) {
    out("Individual channels:\nNAME        DESCRIPTION\n");
    // Tries the channel ids 0 to 62 and keeps those with a real name; id 0 prints as "FL" with its
    // description.
    for (int i = 0; i < 63; ++i) {
        char name[64];
        char description[128];
        // Channels without a name of their own come back as "USR<n>".
        if (av_channel_name(name, sizeof name, static_cast<AVChannel>(i)) < 0 ||
            !std::strncmp(name, "USR", 3))
            continue;
        // A channel with a name but no description still gets its line, with the second column
        // empty.
        if (av_channel_description(description, sizeof description, static_cast<AVChannel>(i)) < 0)
            description[0] = '\0';
        out("%-12s%s\n", name, description);
    }
    out("\nStandard channel layouts:\nNAME        DECOMPOSITION\n");
    void* it = nullptr;
    while (const AVChannelLayout* l = av_channel_layout_standard(&it)) {
        char name[128];
        if (av_channel_layout_describe(l, name, sizeof name) < 0)
            continue;
        out("%-12s", name);
        // Joins the channel names in the order of the layout, so stereo reads "FL+FR".
        for (int j = 0; j < l->nb_channels; ++j) {
            char channel[64];
            const AVChannel c = av_channel_layout_channel_from_index(l, static_cast<unsigned>(j));
            if (av_channel_name(channel, sizeof channel, c) < 0)
                channel[0] = '\0';
            out("%s%s", j ? "+" : "", channel);
        }
        out("\n");
    }
    return 0;
}

int fnopt_ShowSampleFmts(FnFileOptions*, const char*, const char*) {
    // Starting at -1 is deliberate: for a negative format av_get_sample_fmt_string writes the
    // heading line, and the formats follow from 0 on.
    for (int i = -1; i < AV_SAMPLE_FMT_NB; ++i) {
        char line[128];
        out("%s\n", av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(i)));
    }
    return 0;
}
