/*
 * Parses the keys of one file description into edit settings, probing options and a trim range,
 * opens the file, and gives its used audio and video streams an editor each. The key handlers only
 * store values. The probing options and the plug-in switch are read when the file opens, the rest
 * from start() on. With a trim range, callers work in window time, where 0 is the trim start:
 * start() seeks there and sets the stream windows, seekTo() adds the start, getPacket() reports
 * the end once the windows are used up, and the duration and chapters are given for the window.
 */
#include "NormalInputFile.h"

#include "DShowInput.h"
#include "FfHandles.h"
#include "FfMediaInput.h"
#include "FfMediaStream.h"
#include "MediaStream.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "MiUtil.h"
#include "NestedInputs.h"
#include "StreamEditor.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Shared by all instances, so a new factory affects every file opened after the change.
std::atomic<NormalInputFile::PluginInputFactory> g_pluginFactory{&createDShowInput};

// The stream must not be null; the callers test that first.
bool isAudioOrVideo(MediaStream* st) {
    const int type = st->mediaType();
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// The "effect" and "aeffect" values: up to ten are read, more end the reading.
std::vector<double> readEffectValues(const std::string& value, size_t wanted) {
    std::vector<double> out(wanted, 0.0);
    std::vector<std::string> pieces = splitStrings(value);
    // With five values wanted, six to ten pieces pass without a message and eleven log an error.
    // In each case the first five are used, and missing ones stay 0.
    if (pieces.size() > wanted * 2)
        miLog(mitag::kNormal, MI_LOG_ERROR,
              "params count bigger than required while parsing effect option");
    for (size_t i = 0; i < wanted && i < pieces.size(); ++i)
        out[i] = parseDoubleC(pieces[i]);
    return out;
}

} // namespace

// A null factory is allowed: openFile then goes straight to FFmpeg.
void NormalInputFile::setPluginInputFactory(PluginInputFactory factory) {
    g_pluginFactory.store(factory);
}

// The handlers that check their value do so before they store anything, so a refused value leaves
// earlier settings as they were.
NormalInputFile::NormalInputFile() : BaseInputProxy(false), convertedEnd_(AV_NOPTS_VALUE) {
    // For this keyword "fn" names a file, not a nested description.
    registerKey("fn", [this](const std::string& path) { openFile(path); });
    registerKey("probep", [](const std::string& value) {
        std::vector<std::string> v = splitStrings(value);
        if (v.size() < 2) {
            miLog(mitag::kNormalUpper, MI_LOG_ERROR, "probe param is not right");
            return;
        }
        // These go to the opener, not to conf_, and openInputWith passes them on. They therefore
        // reach only files opened after this key was handled.
        NestedInputOpener& opener = nestedInputOpener();
        opener.setLentFormatOption("probesize", v[0].c_str());
        opener.setLentFormatOption("analyzeduration", v[1].c_str());
    });
    // Nine integers that are not stored in order: the first four and the ninth form the crop, the
    // fifth and sixth the output size, the seventh and eighth the aspect ratio. So 0 0 100 50 640
    // 480 16 9 1 gives a crop of {0, 0, 100, 50, 1}, an output of 640x480 and an aspect of 16:9.
    registerKey("crop", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        if (v.size() != 9) {
            miLog(mitag::kNormal, MI_LOG_ERROR, "crop params count is wrong");
            return;
        }
        // Far beyond any picture FFmpeg's encoders make: a description asking for more
        // would have the editor scale pictures millions of pixels wide.
        constexpr int kMaxCropGeometry = 16384;
        // The limit covers the four crop numbers and the output size, in both directions.
        for (int i = 0; i < 6; ++i)
            if (v[i] < -kMaxCropGeometry || v[i] > kMaxCropGeometry) {
                miLog("INPUT:normal", MI_LOG_ERROR, "crop params out of range");
                return;
            }
        conf_.cropOn = true;
        conf_.cropZoom = CICropAndZoom{v[0], v[1], v[2], v[3], v[8]};
        conf_.outWidth = v[4];
        conf_.outHeight = v[5];
        conf_.aspectNum = v[6];
        conf_.aspectDen = v[7];
        conf_.padAllowed = true;
    });
    // An omitted value counts as 0, not as unchanged: a list with only a brightness sets contrast,
    // hue, saturation and deinterlace to 0.
    registerKey("effect", [this](const std::string& value) {
        std::vector<double> v = readEffectValues(value, 5);
        conf_.effectOn = true;
        conf_.effect.brightness = v[0];
        conf_.effect.contrast = v[1];
        conf_.effect.hue = v[2];
        conf_.effect.saturation = v[3];
        conf_.effect.deinterlace = truncToInt(v[4]);
    });
    registerKey("aeffect", [this](const std::string& value) {
        std::vector<double> v = readEffectValues(value, 1);
        conf_.volumeOn = true;
        conf_.volume = truncToInt(v[0]);
    });
    // A value that contains "ffmpeg" rules the plug-in input out, any other value allows it.
    // openFile reads the flag, so the key has to be handled before the file name.
    registerKey("raw", [this](const std::string& value) {
        useDShow_ = value.find("ffmpeg") == std::string::npos;
    });
    registerKey("sub2v", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        conf_.setRenderSubtitles(v);
    });
    registerKey("forced", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        conf_.setForcedSubtitles(v);
    });
    registerKey("audio", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        // Pads a short list with zeros and never cuts a long one; numbers after the third are not
        // read.
        v.resize(std::max<size_t>(v.size(), 3), 0);
        // A format FFmpeg does not know would leave the editor without a format name.
        if (v[0] < 0 || v[0] >= AV_SAMPLE_FMT_NB || v[2] < 0) {
            miLog(mitag::kNormal, MI_LOG_ERROR, "audio params are not right: %s", value.c_str());
            return;
        }
        AUDIOPROP format;
        format.sampleFmt = v[0];
        format.channelLayout = v[1];
        // The layout is a mask with one bit per channel: 3 gives 2 channels, 63 gives 6.
        format.channels = __builtin_popcount(static_cast<uint32_t>(v[1]));
        format.sampleRate = v[2];
        conf_.setAudioFormat(format);
    });
    registerKey("trim", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        v.resize(std::max<size_t>(v.size(), 2), 0);
        // Without an end (0) the range runs to the end of the file. A start before the
        // file's would shift its content, and a range that ends where it starts or before
        // would still let a frame or two through: neither is a range.
        if (v[0] < 0) {
            miLog(mitag::kNormal, MI_LOG_ERROR, "trim %d:%d refused: its start is negative", v[0],
                  v[1]);
            return;
        }
        if (v[1] != 0 && v[1] <= v[0]) {
            miLog(mitag::kNormal, MI_LOG_ERROR,
                  "trim %d:%d refused: it does not end after its start", v[0], v[1]);
            return;
        }
        // Milliseconds become microseconds. The value is widened first, because an int overflows
        // beyond about 2147 seconds of microseconds. 5000 and 12000 are stored as 5000000 and
        // 12000000.
        trims_.emplace_back(int64_t(v[0]) * 1000, int64_t(v[1]) * 1000);
    });
}

// The inputs cannot be left to the base destructor: it runs after the members of this class, conf_
// and editors_ among them, are gone.
NormalInputFile::~NormalInputFile() {
    // The inner streams point at the editors and the edit settings: they go first.
    deleteAllInputs();
    editors_.clear();
}

void NormalInputFile::openFile(const std::string& path) {
    // A path can carry a login, so only its masked form goes to the log.
    miLog(mitag::kNormal, MI_LOG_INFO, "Ready to open file: %s", maskCredentials(path).c_str());
    // Loaded once, so the null test and the call below use the same pointer even if the factory is
    // replaced meanwhile.
    PluginInputFactory factory = g_pluginFactory.load();
    if (useDShow_ && factory) {
        if (std::unique_ptr<MediaInputBase> plugin{factory()}) {
            // Ownership passes to the base class only after a successful open. A plug-in input
            // that fails is destroyed at the end of this block, before FFmpeg tries the path.
            if (openInputWith(path.c_str(), plugin.get())) {
                addInput(plugin.release());
                return;
            }
            miLog(mitag::kNormal, MI_LOG_INFO, "Can not open in dshow, try ffmpeg");
        }
    }
    std::unique_ptr<MediaInputBase> ff(new FfMediaInput());
    // If this fails too, no input is added, and onParsed reports it.
    if (openInputWith(path.c_str(), ff.get()))
        addInput(ff.release());
}

// Returns the given pointer or null and never takes ownership; the caller still has to keep or
// destroy the input.
MediaInputBase* NormalInputFile::openInputWith(const char* path, MediaInputBase* input) {
    // Set before the open, so that the settings are in place while the input builds its streams.
    // conf_ has to outlive the input.
    input->setEditConf(&conf_);
    return input->open(path, nestedInputOpener().lentOptions()) ? input : nullptr;
}

void NormalInputFile::onParsed() {
    selectInput(0);
    rebuildStreamTable();
    // Still an object, but the host should learn why it has no streams.
    if (!currentInput())
        miLog(mitag::kNormal, MI_LOG_ERROR, "No file opened for this input, it has no streams");
}

// The order matters: editors are attached first, then the base class starts the input, then the
// trim start is sought. An editor that fails to initialise ends the call before the input is
// started.
bool NormalInputFile::start() {
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        // A stream that already has an editor keeps it.
        if (!st || !isAudioOrVideo(st) || !st->isUsed() || st->editor())
            continue;
        // Held by pointer, so the address given to the stream stays valid when the vector grows.
        editors_.push_back(std::make_unique<StreamEditor>());
        StreamEditor* editor = editors_.back().get();
        st->setEditor(editor, "i0");
        // Settings of the stream itself win over those of the file.
        const EditConf* conf = st->editConf() ? st->editConf() : &conf_;
        if (editor->init(std::string(), {"i0"}, {st}, {conf}) < 0) {
            miLog(mitag::kNormal, MI_LOG_ERROR, "Can not add input for stream %d in a normal input",
                  i);
            return false;
        }
    }
    const bool started = BaseInputProxy::start();
    if (hasTrim()) {
        const int64_t s = trims_[0].first;
        // No end given: the window runs to the end of the input.
        const int64_t e = trims_[0].second;
        // Calls the base version on purpose: the override in this class would add the trim start
        // again, and a start of 5 s would seek to 10 s.
        if (started && s > 0)
            BaseInputProxy::seekTo(s, -1);
        for (int i = 0; i < count; ++i) {
            if (MediaStream* st = streamAt(i)) {
                // The start is a time in the file, the end is counted from that start: a trim of
                // 5000:12000 sets 5000000 and 7000000. INT64_MAX stands for no end.
                st->setWindowStart(s);
                st->setWindowEnd(e > 0 ? e - s : INT64_MAX);
                // The flag belongs to the FFmpeg stream below any proxies; streams of another kind
                // fail the cast and are left alone. It is copied here, so markTimelineParts has to
                // run before the start.
                if (auto* ff = dynamic_cast<FfMediaStream*>(BaseStreamProxy::innermostStream(st)))
                    ff->setWindowIsPart(timelinePart_);
            }
        }
    }
    return started;
}

void NormalInputFile::markTimelineParts(BaseInputProxy* composite) {
    // Bounded: descriptions nest only as deep as their text allows, but never trust that.
    std::vector<std::pair<BaseInputProxy*, int>> pending{{composite, 0}};
    while (!pending.empty()) {
        auto [in, depth] = pending.back();
        pending.pop_back();
        for (int i = 0; in && depth < 64 && i < in->inputCount(); ++i) {
            // The file test must come first: a file input is a BaseInputProxy too and would
            // otherwise be searched instead of marked. Null entries fail both casts.
            if (auto* file = dynamic_cast<NormalInputFile*>(in->inputAt(i)))
                file->setTimelinePart(true);
            else if (auto* inner = dynamic_cast<BaseInputProxy*>(in->inputAt(i)))
                pending.emplace_back(inner, depth + 1);
        }
    }
}

int NormalInputFile::getPacket(AVPacket* packet) {
    const int ret = BaseInputProxy::getPacket(packet);
    if (!hasTrim() || ret < 0)
        return ret;
    MediaStream* st = streamAt(lastInnerIndex_);
    // Only a packet of a used stream, with no timestamp or one from 0 on, can bring the end.
    // Others are passed on unchecked.
    if ((packet->pts == AV_NOPTS_VALUE || packet->pts >= 0) && st && st->isUsed() &&
        trimWindowsEnded()) {
        // The packet is already filled, so its data is released before the caller is told that
        // there is none.
        av_packet_unref(packet);
        return AVERROR_EOF;
    }
    return ret;
}

bool NormalInputFile::trimWindowsEnded() {
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        // Used streams of other kinds, such as subtitles, do not hold the end back.
        if (st && st->isUsed() && isAudioOrVideo(st) && !st->isEOF())
            return false;
    }
    return true;
}

bool NormalInputFile::seekTo(int64_t microseconds, int stream) {
    // The caller's 0 is the trim start.
    if (hasTrim())
        microseconds += trims_[0].first;
    // The base class seeks in file time: with a trim start of 5 s, a request for 2 s goes to 7 s.
    return BaseInputProxy::seekTo(microseconds, stream);
}

int64_t NormalInputFile::getConvertedDuration() {
    // Where the streams end: the latest output end (its start plus its duration), on the
    // window's time with a trim range.
    int64_t ends = 0;
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        if (!st || !st->isUsed() || !isAudioOrVideo(st))
            continue;
        int64_t end = st->endTime();
        // A stream that keeps no end says where its next output would start.
        if (end == AV_NOPTS_VALUE && hasTrim()) {
            // The next timestamp includes the offset an enclosing input added; without it the
            // value is on the window's own time again.
            const int64_t next = st->nextTimestamp();
            if (next != AV_NOPTS_VALUE)
                end = next - st->timeOffset();
        }
        // AV_NOPTS_VALUE is the smallest 64-bit number, so a stream without an end never wins
        // here.
        ends = std::max(ends, end);
    }
    int64_t result = ends;
    if (!hasTrim()) {
        // Nothing is converted yet, so the source's own duration serves as the estimate, or 0
        // without an input.
        if (result <= 0)
            result = current_ ? current_->duration() : 0;
    } else {
        // The end only ever grows: after 7 s were reached, a seek back that leaves the streams at
        // 2 s still reports 7 s.
        if (ends > 0 && (convertedEnd_ == AV_NOPTS_VALUE || ends > convertedEnd_))
            convertedEnd_ = ends;
        result = convertedEnd_;
        // Also true while convertedEnd_ is still AV_NOPTS_VALUE, which is negative; the caller
        // then gets 0.
        if (result <= 0) {
            miLog(mitag::kNormalShort, MI_LOG_ERROR, "Why end pts is %d", static_cast<int>(result));
            result = 0;
        }
    }
    miLog(mitag::kNormalShort, MI_LOG_INFO, "Got a converted duration: %" PRId64, result);
    return result;
}

void NormalInputFile::fillFileInfo(avMediainputfile* info) {
    BaseInputProxy::fillFileInfo(info);
    if (hasTrim() && info->chapters && info->chapterCount > 0)
        clipChapters(info);
}

// Needs a trim range and a chapter table; fillFileInfo checks both.
void NormalInputFile::clipChapters(avMediainputfile* info) const {
    const int64_t s = trims_[0].first;
    const int64_t e = trims_[0].second > 0 ? trims_[0].second : INT64_MAX;
    const AVRational us = ff::kMicros;
    int64_t running = 0; // kept chapters lie end to end from 0
    std::vector<AVChapter*> kept, dropped;
    for (int i = 0; i < info->chapterCount; ++i) {
        AVChapter* ch = info->chapters[i];
        // The rescaling below would divide by these numbers, so a chapter without a valid time
        // base is dropped.
        if (!ch || ch->time_base.num <= 0 || ch->time_base.den <= 0) {
            dropped.push_back(ch);
            continue;
        }
        // Each chapter has its own time base, so the limits are converted for each one. The open
        // end is kept as it is, since scaling INT64_MAX would lose its meaning.
        const int64_t cs = av_rescale_q(s, us, ch->time_base);
        const int64_t ce = e == INT64_MAX ? INT64_MAX : av_rescale_q(e, us, ch->time_base);
        // A chapter that merely touches the range, ending at its start or starting at its end, is
        // dropped.
        if (ch->start >= ce || ch->end <= cs) {
            dropped.push_back(ch);
            continue;
        }
        // For a range of 5 s to 12 s and chapters in milliseconds, 0-6000, 6000-10000 and
        // 10000-20000 become 0-1000, 1000-5000 and 5000-7000.
        const int64_t start = std::max(ch->start, cs);
        const int64_t stop = std::min(ch->end, ce);
        ch->start = running;
        ch->end = running + (stop - start);
        running = ch->end;
        kept.push_back(ch);
    }
    // A permutation, not a copy: the demuxer frees every chapter of its table itself.
    std::copy(kept.begin(), kept.end(), info->chapters);
    // Every entry is in exactly one of the two lists, so together they fill the table again. The
    // smaller count then hides the dropped ones at its end.
    std::copy(dropped.begin(), dropped.end(), info->chapters + kept.size());
    info->chapterCount = static_cast<int>(kept.size());
}
