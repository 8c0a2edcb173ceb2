#include "FfMediaInput.h"

#include "CLocale.h"
#include "EditConf.h"
#include "FfHandles.h"
#include "FfMediaStream.h"
#include "FfStandIns.h"
#include "InputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "MiUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/time.h>
}

namespace {

const char* kTagReader = mitag::kFfReader;
const char* kTagInput = mitag::kFfInput;
// Sound decoders settle within a few frames of a seek; this covers the longest of them.
constexpr int64_t kSoundPreroll = 200000;
using ff::kMicros;

void logOpenError(const std::string& path, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    if (av_strerror(err, text, sizeof(text)) < 0)
        av_strlcpy(text, std::strerror(AVUNERROR(err)), sizeof(text));
    miLog(kTagInput, MI_LOG_ERROR, "%s: %s\n", path.c_str(), text);
}

const FnSpecifierOpt* lastEntry(const FnSpecifierOptList& list) {
    return list.opts && list.count > 0 ? &list.opts[list.count - 1] : nullptr;
}

// The decoder of that name, or of the codec of that name.
const AVCodec* findDecoderByName(const char* name, AVMediaType type) {
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    if (!codec) {
        if (const AVCodecDescriptor* desc = avcodec_descriptor_get_by_name(name)) {
            codec = avcodec_find_decoder(desc->id);
            if (codec && miLogVerbose())
                miLog(kTagInput, MI_LOG_INFO, "Matched %s '%s' for codec '%s'.\n", "decoder",
                      codec->name, desc->name);
        }
    }
    if (!codec) {
        miLog(kTagInput, MI_LOG_ERROR, "Unknown %s '%s'\n", "decoder", name);
        return nullptr;
    }
    if (codec->type != type)
        miLog(kTagInput, MI_LOG_ERROR, "Invalid %s type '%s'\n", "decoder", name);
    return codec;
}

// Whether objects of that class take an option of that name with those flags.
bool classKnows(const AVClass* cls, const char* name, int flags) {
    return cls && av_opt_find(&cls, name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ);
}

bool usableVideo(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    return par->codec_type == AVMEDIA_TYPE_VIDEO && avcodec_find_decoder(par->codec_id) &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           int64_t(par->width) * par->height > 0 && par->format != AV_PIX_FMT_NONE;
}

// The better-video rule of the stream records, over the demuxer's streams.
bool betterVideo(const AVStream* current, const AVStream* candidate) {
    if (!usableVideo(candidate))
        return false;
    if (!current)
        return true;
    const auto rank = [](const AVStream* st) {
        return VideoRank{ffCodecTimeBase(st, 1).num != 0, ffProbeFrameCount(st->codecpar),
                         int64_t(st->codecpar->width) * st->codecpar->height};
    };
    return betterVideoRank(rank(current), rank(candidate));
}

bool streamMatters(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (!avcodec_find_decoder(par->codec_id) || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return false;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO)
        return int64_t(par->width) * par->height > 0 && par->format != AV_PIX_FMT_NONE;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO)
        return par->ch_layout.nb_channels > 0 && par->sample_rate > 0 &&
               par->format != AV_SAMPLE_FMT_NONE;
    return true;
}

bool sharesProgram(const AVFormatContext* fmt, int a, int b) {
    for (unsigned p = 0; p < fmt->nb_programs; ++p) {
        const AVProgram* prog = fmt->programs[p];
        bool hasA = false, hasB = false;
        for (unsigned i = 0; i < prog->nb_stream_indexes; ++i) {
            hasA = hasA || int(prog->stream_index[i]) == a;
            hasB = hasB || int(prog->stream_index[i]) == b;
        }
        if (hasA && hasB)
            return true;
    }
    return false;
}

// A codec tag: a number when the whole text reads as one, else a four-character code.
unsigned parseCodecTag(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (end && *end == '\0' && end != text && errno == 0)
        return static_cast<unsigned>(v);
    unsigned tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        tag |= static_cast<unsigned>(static_cast<unsigned char>(text[i])) << (8 * i);
    return tag;
}

// A FIFO or socket blocks FFmpeg's file protocol in open(2) or read(2), where no
// interrupt reaches it: such a local path is refused. Addresses of other protocols pass.
bool blocksWithoutEnd(const char* path) {
    const char* protocol = avio_find_protocol_name(path);
    if (!protocol || std::strcmp(protocol, "file") != 0)
        return false;
    const char* local = std::strncmp(path, "file:", 5) ? path : path + 5;
    struct stat st {};
    return stat(local, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

} // namespace

FfMediaInput::FfMediaInput() : interrupt_(currentInputInterrupt()) {
    seekStream_ = -1;
}

FfMediaInput::~FfMediaInput() {
    stop();
    closeAll();
}

void FfMediaInput::closeAll() {
    for (int i = 0; i < streamCount_; ++i) {
        delete streams_[i];
        streams_[i] = nullptr;
    }
    streamCount_ = 0;
    programCount_ = 0;
    clearCurPacket();
    fmt_.reset();
}

int FfMediaInput::interruptCallback(void* opaque) {
    const auto* self = static_cast<FfMediaInput*>(opaque);
    if (self->interrupted())
        return 1;
    const int64_t deadline = self->openDeadline_.load();
    return deadline != 0 && av_gettime_relative() > deadline ? 1 : 0;
}

bool FfMediaInput::interrupted() const {
    return stopRequested_.load() || (interrupt_ && interrupt_->interrupted());
}

bool FfMediaInput::isDiscPath(const std::string& path) {
    static const char* const kPrefixes[] = {
        "udvd:", "dvd:", "ubd:", "bd:", "ubd3d:", "bd3d:", "ubf:", "bf:"};
    for (const char* prefix : kPrefixes)
        if (path.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

std::vector<int> FfMediaInput::discStreamOrder(const std::vector<std::pair<int, int>>& keys) {
    auto rank = [](int type) {
        switch (type) {
        case AVMEDIA_TYPE_VIDEO:
            return 0;
        case AVMEDIA_TYPE_AUDIO:
            return 1;
        case AVMEDIA_TYPE_SUBTITLE:
            return 2;
        default:
            return 3;
        }
    };
    std::vector<int> order(keys.size());
    std::vector<int64_t> key(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        order[i] = static_cast<int>(i);
        key[i] = int64_t(rank(keys[i].first)) * 65536 + keys[i].second;
    }
    // Selection sort that swaps only for a strictly smaller key, as the discs expect.
    for (size_t i = 0; i < key.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < key.size(); ++j)
            if (key[j] < key[best])
                best = j;
        if (best != i) {
            std::swap(key[i], key[best]);
            std::swap(order[i], order[best]);
        }
    }
    return order;
}

void FfMediaInput::orderDiscStreams() {
    if (path_.compare(0, 4, "dvd:") != 0 && path_.compare(0, 5, "udvd:") != 0)
        return;
    std::vector<std::pair<int, int>> keys;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        keys.emplace_back(fmt_->streams[i]->codecpar->codec_type, fmt_->streams[i]->id);
    const std::vector<int> order = discStreamOrder(keys);
    std::vector<AVStream*> old(fmt_->streams, fmt_->streams + fmt_->nb_streams);
    for (size_t i = 0; i < order.size(); ++i) {
        fmt_->streams[i] = old[order[i]];
        fmt_->streams[i]->index = static_cast<int>(i);
    }
}

bool FfMediaInput::open(const char* path, FnInputParams* options) {
    if (fmt_ || !path)
        return false;
    // Rates and option values read with strtod: the host's locale must not change them.
    CLocaleScope locale;
    options_ = options;
    path_ = path;
    logPath_ = maskCredentials(path_);
    // FFmpeg consumes the entries it uses; the caller's dictionaries stay as they were.
    ff::Dictionary codecOpts;
    if (options)
        av_dict_copy(codecOpts.out(), options->codecOpts, 0);
    const bool ok = openFile(path, options, codecOpts.out());
    if (!ok)
        closeAll();
    programCount_ = fmt_ ? static_cast<int>(fmt_->nb_programs) : 0;
    disc_ = isDiscPath(path_);
    readErrors_.setDiscSource(disc_);
    return ok;
}

bool FfMediaInput::openFile(const char* path, FnInputParams* o, AVDictionary** codecOpts) {
    const AVInputFormat* forced = nullptr;
    if (o && o->formatName && *o->formatName) {
        forced = av_find_input_format(o->formatName);
        if (!forced) {
            miLog(kTagInput, MI_LOG_ERROR, "Unknown input format: '%s'\n", o->formatName);
            return false;
        }
    }
    fmt_.reset(avformat_alloc_context());
    if (!fmt_) {
        logOpenError(logPath_, AVERROR(ENOMEM));
        return false;
    }

    ff::Dictionary fmtOpts;
    if (o)
        av_dict_copy(fmtOpts.out(), o->formatOpts, 0);
    auto knows = [&](const char* name) {
        return forced && classKnows(forced->priv_class, name, 0);
    };
    if (o) {
        if (const FnSpecifierOpt* e = lastEntry(o->audioSampleRates))
            av_dict_set_int(fmtOpts.out(), "sample_rate", e->u.i, 0);
        if (const FnSpecifierOpt* e = lastEntry(o->audioChannels); e && knows("channels"))
            av_dict_set_int(fmtOpts.out(), "channels", e->u.i, 0);
        if (const FnSpecifierOpt* e = lastEntry(o->frameRates); e && e->u.str && knows("framerate"))
            av_dict_set(fmtOpts.out(), "framerate", e->u.str, 0);
        if (const FnSpecifierOpt* e = lastEntry(o->frameSizes); e && e->u.str)
            av_dict_set(fmtOpts.out(), "video_size", e->u.str, 0);
        if (const FnSpecifierOpt* e = lastEntry(o->frameFormats); e && e->u.str)
            av_dict_set(fmtOpts.out(), "pixel_format", e->u.str, 0);

        // Decoders forced per media type ("c:v", "c:a", "c:s"), the last one of each wins.
        const char* names[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; o->codecNames.opts && i < o->codecNames.count; ++i) {
            const FnSpecifierOpt& e = o->codecNames.opts[i];
            const char* spec = e.specifier ? e.specifier : "";
            if (!std::strcmp(spec, "v"))
                names[0] = e.u.str;
            else if (!std::strcmp(spec, "a"))
                names[1] = e.u.str;
            else if (!std::strcmp(spec, "s"))
                names[2] = e.u.str;
        }
        const AVMediaType types[3] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                                      AVMEDIA_TYPE_SUBTITLE};
        AVCodecID ids[3] = {AV_CODEC_ID_NONE, AV_CODEC_ID_NONE, AV_CODEC_ID_NONE};
        for (int k = 0; k < 3; ++k)
            if (names[k])
                if (const AVCodec* c = findDecoderByName(names[k], types[k]))
                    ids[k] = c->id;
        fmt_->video_codec_id = ids[0];
        fmt_->audio_codec_id = ids[1];
        fmt_->subtitle_codec_id = ids[2];
    }
    fmt_->flags |= AVFMT_FLAG_NONBLOCK;
    fmt_->interrupt_callback.callback = &FfMediaInput::interruptCallback;
    fmt_->interrupt_callback.opaque = this;
    if (blocksWithoutEnd(path)) {
        miLog(kTagInput, MI_LOG_ERROR, "%s: a pipe or socket is not opened\n", logPath_.c_str());
        return false;
    }
    // Until the streams are known, a source that never answers gives up in time.
    const AVDictionaryEntry* rw = av_dict_get(fmtOpts.get(), "rw_timeout", nullptr, 0);
    const int64_t limit = openTimeLimitMicros(rw ? rw->value : nullptr);
    struct DeadlineScope {
        std::atomic<int64_t>& deadline;
        ~DeadlineScope() { deadline = 0; }
    } deadlineScope{openDeadline_};
    openDeadline_ = av_gettime_relative() + limit;

    // A failed open frees the context and leaves null behind.
    AVFormatContext* opening = fmt_.release();
    int ret = avformat_open_input(&opening, path, forced, fmtOpts.out());
    fmt_.reset(opening);
    if (ret < 0) {
        if (openDeadline_.load() != 0 && av_gettime_relative() > openDeadline_.load())
            miLog(kTagInput, MI_LOG_ERROR, "%s: no answer within %lld ms\n", logPath_.c_str(),
                  static_cast<long long>(limit / 1000));
        logOpenError(logPath_, ret);
        return false; // the context went with the failed open
    }
    if (const AVDictionaryEntry* left =
            av_dict_get(fmtOpts.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX))
        miLog(kTagInput, MI_LOG_ERROR, "Option %s not found.\n", left->key);

    ff::DictionaryArray probeOpts(fmt_->nb_streams);
    bool ok = true;
    for (unsigned i = 0; i < fmt_->nb_streams && ok; ++i) {
        const AVCodec* decoder = nullptr;
        ok = chooseDecoder(fmt_->streams[i], o, &decoder) >= 0;
        if (ok)
            probeOpts[i] = filterCodecOptions(*codecOpts, fmt_->streams[i], decoder);
    }
    if (ok) {
        ret = avformat_find_stream_info(fmt_.get(), probeOpts.data());
        if (ret < 0) {
            miLog(kTagInput, MI_LOG_ERROR, "%s: could not find codec parameters\n",
                  logPath_.c_str());
            ok = false;
        }
    }
    if (!ok)
        return false;

    recomputeTiming();
    orderDiscStreams();

    const int64_t ss = o ? o->startTime : 0;
    int64_t timestamp = ss;
    if (fmt_->start_time != AV_NOPTS_VALUE)
        timestamp += fmt_->start_time;
    if (ss > 0) {
        startOffset_ = ss;
        if (av_seek_frame(fmt_.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            miLog(kTagInput, MI_LOG_INFO, "%s: could not seek to position %0.3f\n",
                  logPath_.c_str(), static_cast<double>(timestamp) / AV_TIME_BASE);
    }
    av_dump_format(fmt_.get(), 0, logPath_.c_str(), 0);
    tsOffset_ = (o ? o->inputTsOffset : 0) - timestamp;
    return createStreams(o, *codecOpts);
}

int FfMediaInput::matchLast(const FnSpecifierOptList& list, AVStream* st,
                            const FnSpecifierOpt** found) {
    *found = nullptr;
    for (int i = 0; list.opts && i < list.count; ++i) {
        const char* spec = list.opts[i].specifier ? list.opts[i].specifier : "";
        const int r = avformat_match_stream_specifier(fmt_.get(), st, spec);
        if (r < 0) {
            miLog(kTagInput, MI_LOG_ERROR, "Invalid stream specifier: %s.\n", spec);
            return r;
        }
        if (r > 0)
            *found = &list.opts[i];
    }
    return 0;
}

int FfMediaInput::chooseDecoder(AVStream* st, FnInputParams* o, const AVCodec** decoder) {
    *decoder = nullptr;
    if (o) {
        const FnSpecifierOpt* e = nullptr;
        const int r = matchLast(o->codecNames, st, &e);
        if (r < 0)
            return r;
        if (e && e->u.str) {
            *decoder = findDecoderByName(e->u.str, st->codecpar->codec_type);
            if (*decoder)
                st->codecpar->codec_id = (*decoder)->id;
        }
    }
    if (!*decoder)
        *decoder = avcodec_find_decoder(st->codecpar->codec_id);
    return 0;
}

AVDictionary* FfMediaInput::filterCodecOptions(AVDictionary* opts, AVStream* st,
                                               const AVCodec* codec) {
    int flags = AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        prefix = 'v';
        break;
    case AVMEDIA_TYPE_AUDIO:
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        prefix = 'a';
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        prefix = 's';
        break;
    default:
        break;
    }
    const AVClass* generic = avcodec_get_class();
    ff::Dictionary out;
    const AVDictionaryEntry* t = nullptr;
    while ((t = av_dict_get(opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
        std::string name = t->key;
        const size_t colon = name.find(':');
        if (colon != std::string::npos) {
            const std::string spec = name.substr(colon + 1);
            const int r = avformat_match_stream_specifier(fmt_.get(), st, spec.c_str());
            if (r < 0) {
                miLog(kTagInput, MI_LOG_ERROR, "Invalid stream specifier: %s.\n", spec.c_str());
                return nullptr;
            }
            if (r == 0)
                continue;
            name.resize(colon);
        }
        const bool known = classKnows(generic, name.c_str(), flags) ||
                           (codec && classKnows(codec->priv_class, name.c_str(), flags));
        if (known)
            av_dict_set(out.out(), name.c_str(), t->value, 0);
        else if (prefix && name.size() > 1 && name[0] == prefix &&
                 classKnows(generic, name.c_str() + 1, flags))
            av_dict_set(out.out(), name.c_str() + 1, t->value, 0);
    }
    return out.release();
}

int64_t FfMediaInput::bitRate(int64_t size, int64_t duration) {
    // A zero duration or size gives no bit rate rather than a division fault.
    if (size <= 0 || duration <= 0)
        return 0;
    return av_rescale(size, 8 * AV_TIME_BASE, duration);
}

void FfMediaInput::recomputeTiming() {
    bool force = false;
    if (fmt_->iformat && !std::strcmp(fmt_->iformat->name, "ogg") && fmt_->nb_streams == 1) {
        AVStream* st = fmt_->streams[0];
        const int rate = st->codecpar->sample_rate;
        if (st->codecpar->codec_id == AV_CODEC_ID_FLAC && rate > 0 && st->time_base.den != rate) {
            st->time_base = AVRational{1, rate};
            force = true;
        }
    }
    const unsigned n = fmt_->nb_streams;
    std::vector<char> matters(n);
    int best = -1;
    for (unsigned i = 0; i < n; ++i) {
        matters[i] = streamMatters(fmt_->streams[i]);
        const AVStream* st = fmt_->streams[i];
        if (matters[i] && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            betterVideo(best >= 0 ? fmt_->streams[best] : nullptr, st))
            best = static_cast<int>(i);
    }
    if (best >= 0 && fmt_->nb_programs > 0)
        for (unsigned i = 0; i < n; ++i)
            if (int(i) != best && !sharesProgram(fmt_.get(), best, static_cast<int>(i)))
                matters[i] = 0;
    const bool someIgnored = std::find(matters.begin(), matters.end(), 0) != matters.end();
    if (!someIgnored && !force)
        return;

    int64_t start = INT64_MAX, end = INT64_MIN, duration = INT64_MIN;
    for (unsigned i = 0; i < n; ++i) {
        const AVStream* st = fmt_->streams[i];
        if (!matters[i] || st->time_base.num <= 0 || st->time_base.den <= 0)
            continue;
        if (st->start_time != AV_NOPTS_VALUE) {
            const int64_t s = av_rescale_q(st->start_time, st->time_base, kMicros);
            start = std::min(start, s);
            if (st->duration != AV_NOPTS_VALUE)
                end = std::max(end, s + av_rescale_q(st->duration, st->time_base, kMicros));
        }
        if (st->duration != AV_NOPTS_VALUE)
            duration = std::max(duration, av_rescale_q(st->duration, st->time_base, kMicros));
    }
    if (start != INT64_MAX && end != INT64_MIN)
        duration = std::max(duration, end - start);
    if (start != INT64_MAX)
        fmt_->start_time = start;
    if (duration != INT64_MIN) {
        fmt_->duration = duration;
        const int64_t size = fmt_->pb ? avio_size(fmt_->pb) : 0;
        if (size > 0)
            fmt_->bit_rate = bitRate(size, duration);
    }
}

bool FfMediaInput::createStreams(FnInputParams* o, AVDictionary* codecOpts) {
    bool ok = true;
    for (unsigned i = 0; i < fmt_->nb_streams && ok; ++i) {
        AVStream* st = fmt_->streams[i];
        if (streamCount_ >= kMaxStreams) {
            miLog(kTagInput, MI_LOG_ERROR, "Stream %u ignored: more than %d streams", i,
                  static_cast<int>(kMaxStreams));
            st->discard = AVDISCARD_ALL;
            continue;
        }
        const AVCodec* decoder = nullptr;
        if (chooseDecoder(st, o, &decoder) < 0) {
            ok = false;
            break;
        }
        auto* s = new FfMediaStream(this, fmt_.get(), st, static_cast<int>(i));
        s->setDecoder(decoder);
        s->setDecoderOptions(filterCodecOptions(codecOpts, st, decoder));
        const FnSpecifierOpt* e = nullptr;
        if (o) {
            ok = ok && matchLast(o->tsScales, st, &e) >= 0;
            if (ok && e)
                s->setTimestampScale(e->u.dbl);
            ok = ok && matchLast(o->codecTags, st, &e) >= 0;
            if (ok && e && e->u.str) {
                st->codecpar->codec_tag = parseCodecTag(e->u.str);
                if (s->codecContext())
                    s->codecContext()->codec_tag = st->codecpar->codec_tag;
            }
        }
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            s->takeCodecParams();
            if (o && ok) {
                ok = matchLast(o->frameRates, st, &e) >= 0;
                if (ok && e && e->u.str) {
                    AVRational rate{0, 1};
                    if (av_parse_video_rate(&rate, e->u.str) < 0) {
                        miLog(kTagInput, MI_LOG_ERROR, "Error parsing framerate %s.\n", e->u.str);
                        ok = false;
                    } else {
                        s->setForcedFrameRate(rate);
                    }
                }
                ok = ok && matchLast(o->topFieldFirst, st, &e) >= 0;
                if (ok && e)
                    s->setFieldOrder(e->u.i);
            }
            break;
        case AVMEDIA_TYPE_AUDIO:
            if (AVCodecContext* c = s->codecContext();
                c && c->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC &&
                c->ch_layout.nb_channels > 0) {
                const int channels = c->ch_layout.nb_channels;
                av_channel_layout_uninit(&c->ch_layout);
                av_channel_layout_default(&c->ch_layout, channels);
                char text[128] = "";
                av_channel_layout_describe(&c->ch_layout, text, sizeof(text));
                miLog(kTagInput, MI_LOG_INFO, "Guessed Channel Layout for  Input Stream #%d : %s\n",
                      static_cast<int>(i), text);
            }
            s->takeCodecParams();
            break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_SUBTITLE:
            if (o && ok) {
                ok = matchLast(o->fixSubDuration, st, &e) >= 0;
                if (ok && e)
                    s->setFixSubDuration(e->u.i);
            }
            break;
        case AVMEDIA_TYPE_ATTACHMENT:
        case AVMEDIA_TYPE_UNKNOWN:
            break;
        default:
            ok = false;
            break;
        }
        if (!ok) {
            delete s;
            break;
        }
        if (editConf_) {
            s->setEditConf(editConf_);
            s->setRenderSubtitle(editConf_->isRendered(static_cast<int>(i)) >= 0);
            s->setForcedOnly(editConf_->isForced(static_cast<int>(i)) >= 0);
        }
        s->setInputOffset(&tsOffset_);
        s->setPictureFlag(&pictureDecoded_);
        s->setDemuxLock(&demuxLock_);
        if (startOffset_ > 0)
            s->setStartOffset(startOffset_);
        if (addStream(s) < 0) {
            delete s;
            ok = false;
        }
    }
    // Subtitles draw on the largest picture of the input.
    int width = 0, height = 0;
    for (int i = 0; i < streamCount_; ++i) {
        auto* s = static_cast<FfMediaStream*>(streams_[i]);
        if (s->mediaType() == AVMEDIA_TYPE_VIDEO && s->width() > width && s->height() > height) {
            width = s->width();
            height = s->height();
        }
    }
    for (int i = 0; i < streamCount_; ++i) {
        auto* s = static_cast<FfMediaStream*>(streams_[i]);
        if (s->mediaType() == AVMEDIA_TYPE_SUBTITLE)
            s->setSize(width, height);
    }
    return ok;
}

bool FfMediaInput::eof() {
    return readerEof_.load();
}

int FfMediaInput::streamCountInProgram(int program) {
    if (!fmt_ || program < 0 || program >= static_cast<int>(fmt_->nb_programs))
        return 0;
    return static_cast<int>(fmt_->programs[program]->nb_stream_indexes);
}

MediaStream* FfMediaInput::streamInProgramAt(int program, int position) {
    if (position < 0 || position >= streamCountInProgram(program))
        return nullptr;
    return streamAt(static_cast<int>(fmt_->programs[program]->stream_index[position]));
}

int FfMediaInput::checkStreamSpecifier(MediaStream* stream, const char* spec) {
    auto* s = dynamic_cast<FfMediaStream*>(stream);
    if (!s || !spec || !fmt_)
        return -1;
    return avformat_match_stream_specifier(fmt_.get(), s->avStream(), spec);
}

bool FfMediaInput::seekable() {
    return fmt_ && fmt_->pb && (fmt_->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

int64_t FfMediaInput::duration() {
    if (!fmt_)
        return -1;
    if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        return fmt_->duration;
    int64_t d = fmt_->duration != AV_NOPTS_VALUE ? fmt_->duration : -1;
    for (int i = 0; i < streamCount_; ++i)
        if (streams_[i]->isUsed())
            d = std::max(d, streams_[i]->nextTimestamp());
    return d;
}

bool FfMediaInput::start() {
    if (started_)
        return true;
    if (!fmt_)
        return false;
    // The earliest audio or video start becomes zero, unless another stream starts at
    // most a second before it.
    int64_t avMin = INT64_MAX, otherMin = INT64_MAX;
    for (int i = 0; i < streamCount_; ++i) {
        auto* s = static_cast<FfMediaStream*>(streams_[i]);
        const AVStream* st = s->avStream();
        if (!s->isUsed() || st->start_time == AV_NOPTS_VALUE || st->time_base.num <= 0 ||
            st->time_base.den <= 0)
            continue;
        // The demuxer's start is in the demuxed stream's time base, whatever the stream
        // reports for its output.
        int64_t t = av_rescale_q(st->start_time, st->time_base, kMicros);
        const int type = s->mediaType();
        // Opus times count its pre-skip, which the decoder drops: its sound starts after it.
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_id == AV_CODEC_ID_OPUS && par->initial_padding > 0)
            t += av_rescale(par->initial_padding, 1000000, 48000);
        int64_t& slot = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO ? avMin : otherMin;
        slot = std::min(slot, t);
    }
    int64_t ref = avMin != INT64_MAX ? avMin : otherMin;
    if (avMin != INT64_MAX && otherMin < avMin && avMin - otherMin < 1000000)
        ref = otherMin;
    if (ref != INT64_MAX && fmt_->start_time != AV_NOPTS_VALUE) {
        tsOffset_ += fmt_->start_time - ref;
        seekOrigin_ = ref;
    }

    usedOnReader_.assign(streamCount_, 0);
    for (int i = 0; i < streamCount_; ++i)
        usedOnReader_[i] = streams_[i]->isUsed();
    replay_.restart();
    const char* protocol = avio_find_protocol_name(fmt_->url ? fmt_->url : path_.c_str());
    const bool localFile = protocol && std::strcmp(protocol, "file") == 0;
    readAhead_ = ReadAhead::forInput(appType_ == AV_APP_TYPE_PLAYBACK, localFile, kPacketQueueSize);
    queueAllocated_ = true;
    stopRequested_ = false;
    threadFinished_ = false;
    threadJoined_ = false;
    pictureDecoded_ = false;
    // Local files only: a network read could keep the caller past its own patience. A host
    // that gave the decoders threads decodes much, and wants the read-ahead from the start.
    bool threaded = false;
    for (int i = 0; i < streamCount_; ++i) {
        AVCodecContext* c = static_cast<FfMediaStream*>(streams_[i])->codecContext();
        threaded =
            threaded || (streams_[i]->isUsed() && c && avcodec_is_open(c) && c->thread_count > 1);
    }
    callerReads_ =
        appType_ == AV_APP_TYPE_INFO && !disc_ && !threaded && localFile ? kCallerReads : 0;
    readerDeferred_ = callerReads();
    if (!readerDeferred_ && !startReader())
        return false;
    miLog(kTagReader, MI_LOG_INFO, "Input file has been started: %s", logPath_.c_str());
    started_ = true;
    return true;
}

bool FfMediaInput::startReader() {
    callerReads_ = 0;
    try {
        reader_ = std::thread(&FfMediaInput::readLoop, this);
    } catch (...) {
        queueAllocated_ = false;
        return false;
    }
    readerDeferred_ = false;
    return true;
}

void FfMediaInput::emptyQueueLocked() {
    queue_.clear();
    queueTimes_.clear();
}

int FfMediaInput::queuedPackets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(queue_.size());
}

bool FfMediaInput::readAheadFull() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !hasRoomLocked();
}

int64_t FfMediaInput::packetMicros(const AVPacket* pkt) const {
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE || pkt->stream_index < 0 ||
        pkt->stream_index >= static_cast<int>(fmt_->nb_streams))
        return AV_NOPTS_VALUE;
    return av_rescale_q(ts, fmt_->streams[pkt->stream_index]->time_base, AVRational{1, 1000000});
}

int64_t FfMediaInput::queuedReachLocked() const {
    if (queueTimes_.size() < 2)
        return 0;
    const int64_t first = queueTimes_.front(), last = queueTimes_.back();
    if (first == AV_NOPTS_VALUE || last == AV_NOPTS_VALUE || last < first)
        return 0;
    return last - first;
}

bool FfMediaInput::hasRoomLocked() const {
    return readAhead_.hasRoom(queue_.size(), queuedReachLocked());
}

void FfMediaInput::readLoop() {
    CLocaleScope locale; // demuxers read numbers out of text as well
    ff::PacketPtr read(av_packet_alloc());
    AVPacket* pkt = read.get();
    while (pkt && !stopRequested_) {
        if (seekRequested_) {
            const int r = seekOnReader();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (r >= 0)
                    emptyQueueLocked();
                seekResult_ = r;
                seekRequested_ = false;
            }
            seekDoneCond_.notify_all();
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            spaceCond_.wait(lock,
                            [this] { return hasRoomLocked() || seekRequested_ || stopRequested_; });
        }
        if (seekRequested_)
            continue;
        if (stopRequested_)
            break;
        if (readPacket(pkt) < 0) {
            // Pace the retries, but wake at once for a seek or a stop.
            std::unique_lock<std::mutex> lock(mutex_);
            dataCond_.notify_all(); // the end may have come
            spaceCond_.wait_for(lock, std::chrono::milliseconds(10),
                                [this] { return seekRequested_ || stopRequested_; });
            continue;
        }
        ff::PacketPtr queued(av_packet_alloc());
        if (!queued || av_packet_make_refcounted(pkt) < 0) {
            av_packet_unref(pkt);
            continue;
        }
        av_packet_move_ref(queued.get(), pkt);
        // Timed here, where the demuxer's streams are the reading thread's own.
        const int64_t micros = packetMicros(queued.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(queued));
            queueTimes_.push_back(micros);
            ++queueChanges_;
        }
        dataCond_.notify_all();
    }
    read.reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threadFinished_ = true;
    }
    seekDoneCond_.notify_all();
    dataCond_.notify_all();
}

bool FfMediaInput::waitForPackets(std::chrono::milliseconds timeout) {
    if (readerPending())
        return true; // the next take reads
    std::unique_lock<std::mutex> lock(mutex_);
    return dataCond_.wait_for(lock, timeout, [this] {
        return !queue_.empty() || readerEof_ || stopRequested_ || threadFinished_ || !started_;
    });
}

void FfMediaInput::waitForQueueChange(std::chrono::milliseconds timeout) {
    if (readerPending())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    dataCond_.wait_for(lock, timeout, [this] {
        return queueChanges_ != changesSeen_ || readerEof_ || stopRequested_ || threadFinished_ ||
               !started_;
    });
    changesSeen_ = queueChanges_;
}

int FfMediaInput::readPacket(AVPacket* pkt) {
    if (replay_.next(pkt))
        return 0;
    for (;;) {
        int ret;
        {
            DemuxLock::Reading demux(demuxLock_);
            ret = av_read_frame(fmt_.get(), pkt);
        }
        if (ret == AVERROR(EAGAIN))
            return ret;
        if (ret < 0) {
            const bool ends = readErrors_.onError(
                ret,
                [](int repeats) {
                    miLog(kTagReader, MI_LOG_INFO, "Last error repeates %d times", repeats);
                },
                [this](int err) { logOpenError(logPath_, err); });
            if (ends) {
                // Stored before the end flag, which the caller's thread reads first.
                readError_ = ret == AVERROR_EOF ? 0 : ret;
                readerEof_ = true;
            }
            return ret;
        }
        readErrors_.onSuccess();
        readerEof_ = false;
        readError_ = 0;
        const int idx = pkt->stream_index;
        if (idx >= 0 && idx < static_cast<int>(usedOnReader_.size()) && usedOnReader_[idx]) {
            const bool sound = fmt_->streams[idx]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            if (replay_.onRead(pkt, sound))
                replay_.next(pkt);
            return 0;
        }
        av_packet_unref(pkt);
        if (stopRequested_ || seekRequested_)
            return AVERROR(EAGAIN);
    }
}

int64_t FfMediaInput::seekOrigin() const {
    // Times count from the start of the streams in use, which in a transport stream of
    // several programs on clocks hours apart is not the demuxer's start.
    if (seekOrigin_ != AV_NOPTS_VALUE)
        return seekOrigin_;
    return fmt_ && fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0;
}

int FfMediaInput::seekOnReader() {
    if (!fmt_)
        return -1;
    const int64_t wanted = seekTarget_;
    int64_t target = wanted;
    int ret = -1;
    {
        // The discard settings are read under the same lock they are written under.
        DemuxLock::Reading demux(demuxLock_);
        int idx = seekStream_;
        if (idx < 0) {
            for (unsigned i = 0; i < fmt_->nb_streams && idx < 0; ++i) {
                const AVStream* st = fmt_->streams[i];
                if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                    !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
                    st->discard != AVDISCARD_ALL)
                    idx = static_cast<int>(i);
            }
            for (unsigned i = 0; i < fmt_->nb_streams && idx < 0; ++i) {
                const AVStream* st = fmt_->streams[i];
                if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->discard != AVDISCARD_ALL)
                    idx = static_cast<int>(i);
            }
            if (idx < 0)
                idx = 0;
        }
        // A picture stream lands on the key frame before the target by itself; only sound
        // alone starts early, so that its decoder has the preroll before the target.
        // Transport and program streams seek by time stamps alone and may land after the
        // key frame: playback there starts a second early, as before.
        if (appType_ != AV_APP_TYPE_INFO && idx < static_cast<int>(fmt_->nb_streams)) {
            if (fmt_->iformat->flags & AVFMT_TS_DISCONT)
                target = std::max<int64_t>(0, target - 1000000);
            else if (fmt_->streams[idx]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                target = std::max<int64_t>(0, target - kSoundPreroll);
        }
        target += seekOrigin();
        if (idx < static_cast<int>(fmt_->nb_streams)) {
            const AVStream* st = fmt_->streams[idx];
            ret = av_seek_frame(fmt_.get(), idx, av_rescale_q(target, kMicros, st->time_base),
                                AVSEEK_FLAG_BACKWARD);
        }
        if (ret < 0)
            ret = av_seek_frame(fmt_.get(), -1, target, AVSEEK_FLAG_BACKWARD);
        // Nothing at or before the target (a subtitle file before its first cue): what
        // follows it is where the seek lands.
        if (ret < 0)
            ret = av_seek_frame(fmt_.get(), -1, target, 0);
    }
    if (ret < 0) {
        miLog(kTagReader, MI_LOG_ERROR, "%s: error while seeking. ret=%d", logPath_.c_str(), ret);
        return ret;
    }
    for (int i = 0; i < streamCount_; ++i)
        if (streams_[i]->isUsed())
            streams_[i]->flushOutput(false);
    readerEof_ = false;
    readError_ = 0;
    replay_.onSeek(wanted <= 0);
    MediaInputBase::seekTo(wanted, seekStream_);
    return ret;
}

bool FfMediaInput::seekTo(int64_t microseconds, int stream) {
    if (!fmt_)
        return false;
    if (!started_ || threadJoined_ || readerPending()) {
        // No reading thread to hand the seek to: do it here.
        seekTarget_ = microseconds;
        seekStream_ = stream;
        return seekOnReader() >= 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seekTarget_ = microseconds;
        seekStream_ = stream;
        seekRequested_ = true;
    }
    spaceCond_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    // A read that the interrupt cannot reach must not keep the owner's stop waiting here.
    while (!seekDoneCond_.wait_for(lock, std::chrono::milliseconds(50),
                                   [this] { return !seekRequested_ || threadFinished_; })) {
        if (interrupted())
            return false;
    }
    return !seekRequested_ && seekResult_ >= 0;
}

bool FfMediaInput::everyUsedStreamClosed() {
    bool any = false;
    for (int i = 0; i < streamCount_; ++i) {
        auto* s = static_cast<FfMediaStream*>(streams_[i]);
        if (!s || !s->isUsed())
            continue;
        if (!s->closedAfterUse())
            return false;
        any = true;
    }
    return any;
}

int FfMediaInput::getPacket(AVPacket* packet) {
    // A host that closed every stream it reads takes nothing more: its packets would pile
    // up in streams that no longer decode, and composites over them would wait for good.
    if (everyUsedStreamClosed()) {
        eof_ = true;
        return AVERROR_EOF;
    }
    if (readerPending() && !stopRequested_) {
        if (!callerReads()) {
            if (!startReader())
                return AVERROR(ENOMEM);
        } else {
            --callerReads_;
            av_packet_unref(packet);
            if (readPacket(packet) >= 0) {
                if (av_packet_make_refcounted(packet) >= 0)
                    return 0;
                av_packet_unref(packet);
            }
        }
    }
    // Read the end flag first: once it is set, every packet before it is queued.
    const bool atEnd = readerEof_.load();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!queue_.empty()) {
            ff::PacketPtr queued = std::move(queue_.front());
            queue_.pop_front();
            queueTimes_.pop_front();
            ++queueChanges_;
            lock.unlock();
            spaceCond_.notify_one();
            av_packet_unref(packet);
            av_packet_move_ref(packet, queued.get());
            return 0;
        }
    }
    eof_ = atEnd;
    // A source that failed ends with its error, so that the host can tell it from the end.
    if (atEnd && flushStreams() == -1)
        return readError_ != 0 ? readError_.load() : AVERROR_EOF;
    return AVERROR(EAGAIN);
}

int FfMediaInput::pushPacket(AVPacket* packet) {
    if (!packet)
        return AVERROR(EAGAIN);
    MediaStream* s = streamAt(packet->stream_index);
    if (!s) {
        miLog(kTagInput, MI_LOG_ERROR, "Stream %d not exist", packet->stream_index);
        av_packet_unref(packet);
        return 0;
    }
    if (s->pushPacket(packet))
        return 0;
    if (!s->isEOF())
        return AVERROR(EAGAIN);
    miLog(kTagInput, MI_LOG_INFO, "Stream %d is EOF, so release packet", packet->stream_index);
    av_packet_unref(packet);
    return 0;
}

void FfMediaInput::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    dataCond_.notify_all();
    if (fmt_)
        miLog(kTagReader, MI_LOG_INFO, "Input file will be stopped: %s", logPath_.c_str());
    if (!queueAllocated_ || threadJoined_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        emptyQueueLocked();
    }
    spaceCond_.notify_all();
    if (reader_.joinable())
        reader_.join();
    threadJoined_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    emptyQueueLocked();
    queueAllocated_ = false;
}

void FfMediaInput::pairStreams(int companionIndex, int baseIndex) {
    auto* companion = dynamic_cast<FfMediaStream*>(streamAt(companionIndex));
    auto* base = dynamic_cast<FfMediaStream*>(streamAt(baseIndex));
    if (companion && base)
        companion->pairAsCompanionOf(base);
}

void FfMediaInput::fillFileInfo(avMediainputfile* info) {
    if (!fmt_ || !info)
        return;
    info->metadata = fmt_->metadata;
    info->programCount = static_cast<int>(fmt_->nb_programs);
    info->programs = fmt_->programs;
    info->chapterCount = static_cast<int>(fmt_->nb_chapters);
    info->chapters = fmt_->chapters;
    info->duration = static_cast<double>(duration()) / AV_TIME_BASE;
    info->formatFlags = fmt_->flags & 0x10000000;
    copyRecordText(info->formatName, fmt_->iformat ? fmt_->iformat->name : "");
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(fmt_->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        miLog(kTagInput, MI_LOG_INFO, "Got a format metadata %s:%s", e->key, e->value);
    info->coverArt = nullptr;
    info->coverArtSize = 0;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        const AVStream* st = fmt_->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info->coverArt = st->attached_pic.data;
            info->coverArtSize = st->attached_pic.size;
            break;
        }
    }
}

int FfMediaInput::getSpecInfo(int what, int argument) {
    switch (what) {
    case 2: {
        if (!fmt_)
            return 0;
        bool h264 = false, companion = false;
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            const AVCodecParameters* par = fmt_->streams[i]->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // The companion's id lies outside the enum of a stock build: read it as a number.
            static_assert(sizeof(AVCodecID) == sizeof(int), "codec ids are ints");
            int id = 0;
            std::memcpy(&id, &par->codec_id, sizeof(id));
            h264 = h264 || id == AV_CODEC_ID_H264;
            companion = companion || id == ff::kStereoCompanionCodecId;
        }
        return h264 && companion ? 1 : 0;
    }
    case 0:
    case 1: {
        if (!fmt_ || !fmt_->pb || !fmt_->pb->seek)
            return AVERROR(EPIPE);
        // 0x10001 is a query that the disc protocols of the linked build answer.
        const int64_t r = what == 0 ? fmt_->pb->seek(fmt_->pb->opaque, 0, AVSEEK_SIZE)
                                    : fmt_->pb->seek(fmt_->pb->opaque, argument, 0x10001);
        return static_cast<int>(std::clamp<int64_t>(r, INT_MIN, INT_MAX));
    }
    default:
        return 0;
    }
}
