#include "audio/MpAudioRender.h"

#include "MediaInputRecords.h"
#include "Rezorez.h"
#include "avEditor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr const char* kTag = "MPPLAYER";
constexpr int kError = 2;
// Frames reach the render with timestamps in microseconds.
constexpr double kSecondsPerTick = 0.000001;

double wallSeconds(int64_t micros) {
    return static_cast<double>(micros) * kSecondsPerTick;
}

// FFmpeg's default layout for a channel count; its order is "unspecified" when FFmpeg
// has no default for that count.
AVChannelLayout defaultLayout(int channels) {
    AVChannelLayout layout{};
    if (channels > 0)
        av_channel_layout_default(&layout, channels);
    return layout;
}

bool hasLayout(const AVChannelLayout& layout) {
    return layout.order != AV_CHANNEL_ORDER_UNSPEC && layout.nb_channels > 0 &&
           av_channel_layout_check(&layout);
}

uint64_t maskOf(const AVChannelLayout& layout) {
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

void assignLayout(AVChannelLayout* target, const AVChannelLayout& source) {
    av_channel_layout_uninit(target);
    if (av_channel_layout_copy(target, &source) < 0)
        *target = AVChannelLayout{};
}

const char* formatName(int format) {
    const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
    return name ? name : "none";
}

bool sameProps(const SRC_ST_PROP::Audio& a, const SRC_ST_PROP::Audio& b) {
    const bool sameName = (a.sampleFmtName == nullptr) == (b.sampleFmtName == nullptr) &&
                          (!a.sampleFmtName || std::strcmp(a.sampleFmtName, b.sampleFmtName) == 0);
    return a.timeBaseDen == b.timeBaseDen && a.timeBaseNum == b.timeBaseNum &&
           a.sampleRate == b.sampleRate && sameName && a.channelLayout == b.channelLayout;
}

// The table of channel counts to fall back to, indexed by the refused count (7: more).
constexpr int kNextChannels[8] = {0, 0, 1, 6, 2, 6, 4, 6};

} // namespace

void MpAudioRender::SwrFree::operator()(SwrContext* swr) const {
    swr_free(&swr);
}

MpAudioRender::MpAudioRender(IRenderHost& host, QObject* parent,
                             std::unique_ptr<IAudioDevice> device)
    : QObject(parent), host_(host), device_(std::move(device)),
      // Left uninitialised: only what a conversion writes is read, and a buffer made for
      // the largest chunk keeps pages resident only where chunks reach.
      chunkBuffer_(new uint8_t[kChunkBytes]) {}

MpAudioRender::~MpAudioRender() {
    closeDevice();
    flushQueue(true);
    converter_.reset();
    av_channel_layout_uninit(&source_.layout);
    av_channel_layout_uninit(&devFormat_.layout);
}

void MpAudioRender::deviceBufferFor(int streamRate, int* rate, int* samples) {
    // The device plays one buffer per callback and closing waits for the one under way: a
    // rate of a few hertz would make that minutes. Slow streams are resampled up, and the
    // buffer is cut so that it never lasts longer than kMaxBufferMs.
    *rate = std::max(streamRate, kMinDeviceRate);
    int n = kSamplesPerBuffer;
    while (n > 64 && static_cast<int64_t>(n) * 1000 > static_cast<int64_t>(*rate) * kMaxBufferMs)
        n /= 2;
    *samples = n;
}

int MpAudioRender::nextChannelCount(int refused) {
    if (refused < 0)
        return 0;
    return kNextChannels[std::min(refused, 7)];
}

bool MpAudioRender::openDevice(avMediaInputStream* stream) {
    if (!stream || !device_)
        return false;
    closeDevice();

    int wanted = stream->channels;
    AVChannelLayout layout{};
    if (stream->channelLayout != 0 &&
        av_channel_layout_from_mask(&layout, stream->channelLayout) < 0)
        layout = AVChannelLayout{};
    if (const char* env = SDL_getenv("SDL_AUDIO_CHANNELS")) {
        wanted = std::atoi(env);
        av_channel_layout_uninit(&layout);
        layout = defaultLayout(wanted);
    }
    if (maskOf(layout) == 0 || layout.nb_channels != wanted) {
        av_channel_layout_uninit(&layout);
        layout = defaultLayout(wanted);
        if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
            const uint64_t mask = layout.u.mask & ~(AV_CH_STEREO_LEFT | AV_CH_STEREO_RIGHT);
            if (mask != layout.u.mask && av_channel_layout_from_mask(&layout, mask) < 0)
                layout = AVChannelLayout{};
        }
    }

    int channels = layout.nb_channels;
    if (stream->sampleRate <= 0 || channels <= 0) {
        av_channel_layout_uninit(&layout);
        Log(kTag, kError, "Invalid sample rate or channel count!\n");
        return false;
    }

    SDL_AudioSpec want{};
    int samples = kSamplesPerBuffer;
    deviceBufferFor(stream->sampleRate, &want.freq, &samples);
    want.format = AUDIO_S16SYS;
    want.silence = 0;
    want.samples = static_cast<Uint16>(samples);
    want.callback = &MpAudioRender::deviceCallback;
    want.userdata = this;
    SDL_AudioSpec got{};
    for (;;) {
        // SDL keeps the count in 8 bits; a larger one would wrap into another count.
        const bool fits = channels <= 255;
        if (fits) {
            want.channels = static_cast<Uint8>(channels);
            if (device_->open(want, &got))
                break;
        }
        const std::string error = fits ? device_->error() : "too many channels";
        Log(kTag, kError, "SDL_OpenAudio (%d channels): %s", channels, error.c_str());
        channels = nextChannelCount(channels);
        if (channels == 0) {
            av_channel_layout_uninit(&layout);
            Log(kTag, kError, "No more channel combinations to try, audio open failed");
            return false;
        }
        av_channel_layout_uninit(&layout);
        layout = defaultLayout(channels);
    }

    if (got.format != AUDIO_S16SYS) {
        device_->close();
        av_channel_layout_uninit(&layout);
        Log(kTag, kError, "SDL advised audio format %d is not supported!", got.format);
        return false;
    }
    if (got.channels != channels) {
        av_channel_layout_uninit(&layout);
        layout = defaultLayout(got.channels);
        if (!hasLayout(layout)) {
            device_->close();
            Log(kTag, kError, "SDL advised channel count %d is not supported!", got.channels);
            return false;
        }
    }

    devFormat_.sampleFmt = AV_SAMPLE_FMT_S16;
    devFormat_.sampleRate = got.freq;
    assignLayout(&devFormat_.layout, layout);
    source_.sampleFmt = AV_SAMPLE_FMT_S16;
    source_.sampleRate = got.freq;
    assignLayout(&source_.layout, layout);
    av_channel_layout_uninit(&layout);
    converter_.reset();
    deviceProp_.sampleFmt = AV_SAMPLE_FMT_S16;
    deviceProp_.channels = devFormat_.layout.nb_channels;
    deviceProp_.channelLayout = static_cast<int>(maskOf(devFormat_.layout));
    deviceProp_.sampleRate = got.freq;
    deviceBufferSize_ = static_cast<int>(got.size);
    chunk_ = nullptr;
    chunkSize_ = 0;
    chunkIndex_ = 0;
    stream_ = stream;
    {
        std::lock_guard<std::mutex> lock(editorMutex_);
        std::memset(&props_, 0, sizeof(props_));
        if (avEditor_getStreamProp(stream, &props_) < 0) {
            // A record without an engine stream behind it is described by its fields.
            props_.audio.timeBaseNum = 1;
            props_.audio.timeBaseDen = stream->sampleRate;
            props_.audio.sampleRate = stream->sampleRate;
            props_.audio.sampleFmtName =
                av_get_sample_fmt_name(static_cast<AVSampleFormat>(stream->sampleFmt));
            props_.audio.channelLayout = stream->channelLayout;
        }
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        closing_ = false;
    }
    deviceOpen_ = true;
    device_->pause(false);
    return true;
}

void MpAudioRender::closeDevice() {
    if (!deviceOpen_)
        return;
    // The callback waits on the queue only briefly and for nobody else; waking it lets
    // the device stop at once.
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        closing_ = true;
        notFull_.notify_all();
        notEmpty_.notify_all();
    }
    device_->pause(true);
    device_->close();
    deviceOpen_ = false;
}

bool MpAudioRender::pushFrame(const AVFrame* frame) {
    if (!frame || host_.is_abort_request())
        return true;
    FramePtr ref(av_frame_clone(frame));
    return ref && pushOwnedFrame(ref);
}

bool MpAudioRender::pushOwnedFrame(FramePtr& frame) {
    if (!frame || host_.is_abort_request()) {
        frame.reset();
        return true;
    }
    if (frame->sample_rate > 0)
        frameSeconds_ = static_cast<double>(frame->nb_samples) / frame->sample_rate;
    std::unique_lock<std::mutex> lock(queueMutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    const auto hasRoom = [this] {
        return closing_ || queue_.size() + (held_ ? 1 : 0) < static_cast<size_t>(kCapacity);
    };
    if (!hasRoom()) {
        producerWaiting_ = true;
        const bool room = notFull_.wait_until(lock, deadline, hasRoom);
        producerWaiting_ = false;
        if (!room)
            return false;
    }
    if (closing_) {
        frame.reset();
        return true;
    }
    queue_.push_back(std::move(frame));
    if (consumerWaiting_) {
        consumerWaiting_ = false;
        notEmpty_.notify_one();
    }
    return true;
}

int MpAudioRender::queuedFrames() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return static_cast<int>(queue_.size()) + (held_ ? 1 : 0);
}

AUDIOPROP MpAudioRender::deviceFormat() const {
    return deviceProp_;
}

void MpAudioRender::setInputEnded(bool ended) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    inputEnded_ = ended;
}

void MpAudioRender::clearEndMarks() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    inputEnded_ = false;
    endReported_ = false;
}

void MpAudioRender::flushQueue(bool closeEditor) {
    std::deque<FramePtr> dropped;
    FramePtr held;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        dropped.swap(queue_);
        held = std::move(held_);
        ++flushCount_;
        if (producerWaiting_)
            notFull_.notify_all();
    }
    dropped.clear();
    held.reset();
    {
        std::lock_guard<std::mutex> lock(editorMutex_);
        closeEditorLocked(closeEditor);
    }
    // The converter belongs to the callback; it can go only once the device is shut.
    if (closeEditor && !deviceOpen_)
        converter_.reset();
}

void MpAudioRender::closeEditorLocked(bool close) {
    if (!editor_)
        return;
    avEditor_discardAll(editor_);
    if (close)
        avEditor_closeEditor(&editor_);
}

bool MpAudioRender::rebuildEditor(const AVEditConf* settings) {
    if (!settings || !stream_)
        return false;
    std::lock_guard<std::mutex> lock(editorMutex_);
    closeEditorLocked(true);
    AVEditConf conf = *settings;
    SRC_ST_PROP props = props_;
    AUDIOPROP format = deviceProp_;
    return avEditor_createAudioEditor(&editor_, nullptr, "i0", stream_, &conf, &props, &format) >=
               0 &&
           editor_ != nullptr;
}

double MpAudioRender::audioClock() const {
    if (clockHeld_)
        return heldClock_;
    // A pause stops the clock where it was; the chunk being played waits with it.
    if (host_.is_paused())
        return frozenClock_;
    // Before the first callback there is no drift to add to the wall clock yet.
    if (!callbackSeen_)
        return clockAtPause_;
    return wallSeconds(host_.nowMicros()) + clockDrift_;
}

void MpAudioRender::seekClock(double target) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        heldGeneration_ = flushCount_;
    }
    heldClock_ = target;
    frozenClock_ = target;
    clockHeld_ = true;
    chunkStale_ = true;
    starved_ = false;
}

void MpAudioRender::pauseClock(bool paused) {
    if (paused) {
        frozenClock_ = audioClock();
        return;
    }
    // Resumed: the clock goes on from where it stood until the next callback measures it.
    clockAtPause_ = frozenClock_.load();
    clockDrift_ = frozenClock_ - wallSeconds(host_.nowMicros());
}

double MpAudioRender::storedClock() const {
    return audioClock_;
}

void SDLCALL MpAudioRender::deviceCallback(void* userData, Uint8* stream, int length) {
    if (userData)
        static_cast<MpAudioRender*>(userData)->fillDeviceBuffer(stream, length);
    else if (stream && length > 0)
        std::memset(stream, 0, static_cast<size_t>(length));
}

int MpAudioRender::deviceFrameBytes() const {
    return av_get_bytes_per_sample(devFormat_.sampleFmt) * devFormat_.layout.nb_channels;
}

void MpAudioRender::fillDeviceBuffer(uint8_t* stream, int length) {
    const int frameBytes = deviceFrameBytes();
    const int64_t callbackTime = host_.nowMicros();
    callbackTime_ = callbackTime;
    if (frameBytes <= 0) {
        std::memset(stream, 0, static_cast<size_t>(std::max(length, 0)));
        return;
    }
    if (chunkStale_.exchange(false)) {
        chunkIndex_ = chunkSize_;
        audioClock_ = heldClock_.load();
    }
    // Paused: silence, and neither the chunk nor the clock moves.
    if (host_.is_paused() && !host_.needProcSeekRequest()) {
        autoPauseSince_ = kNoAutoPause;
        std::memset(stream, 0, static_cast<size_t>(std::max(length, 0)));
        return;
    }
    bool waited = false;
    bool fromTarget = false;
    while (length > 0) {
        if (chunkIndex_ >= chunkSize_) {
            double pts = 0;
            const int size = nextAudioChunk(&pts, &waited);
            if (size >= 0 && clockHeld_ && chunkGeneration_ >= heldGeneration_)
                fromTarget = true;
            if (size < 0 && waited) {
                // One short wait per callback at most: the rest stays silent.
                std::memset(stream, 0, static_cast<size_t>(length));
                chunk_ = silence_;
                chunkSize_ = 0;
                chunkIndex_ = 0;
                break;
            }
            if (size < 0) {
                chunk_ = silence_;
                chunkSize_ = kSilenceBytes / frameBytes * frameBytes;
            } else {
                chunk_ = chunkBuffer_.get();
                chunkSize_ = size;
            }
            chunkIndex_ = 0;
        }
        const int available = chunkSize_ - chunkIndex_;
        if (host_.checkNeedMute() && chunk_ != silence_)
            std::memset(chunkBuffer_.get() + chunkIndex_, 0, static_cast<size_t>(available));
        const int n = std::min(available, length);
        std::memcpy(stream, chunk_ + chunkIndex_, static_cast<size_t>(n));
        stream += n;
        length -= n;
        chunkIndex_ += n;
    }

    const int unread = chunkSize_ - chunkIndex_;
    const double bytesPerSecond = static_cast<double>(frameBytes) * devFormat_.sampleRate;
    if (bytesPerSecond <= 0)
        return;
    const double atPause = audioClock_ - (2.0 * deviceBufferSize_ + unread) / bytesPerSecond;
    clockAtPause_ = atPause;
    clockDrift_ = atPause - wallSeconds(callbackTime);
    callbackSeen_ = true;
    // The sound from the seek's target plays: the clock measures it from now on.
    if (fromTarget)
        clockHeld_ = false;
}

FramePtr MpAudioRender::takeFrame(bool* waited, bool* reportEnd, uint64_t* generation) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    const auto hasFrame = [this] { return held_ || !queue_.empty(); };
    if (!hasFrame()) {
        if (inputEnded_) {
            if (!endReported_) {
                endReported_ = true;
                *reportEnd = true;
            }
            return nullptr;
        }
        if (*waited || closing_)
            return nullptr;
        *waited = true;
        consumerWaiting_ = true;
        notEmpty_.wait_for(lock, std::chrono::milliseconds(5),
                           [&] { return closing_ || hasFrame(); });
        consumerWaiting_ = false;
        if (!hasFrame())
            return nullptr;
    }
    FramePtr frame;
    if (held_) {
        frame = std::move(held_);
    } else {
        frame = std::move(queue_.front());
        queue_.pop_front();
    }
    *generation = flushCount_;
    if (producerWaiting_) {
        producerWaiting_ = false;
        notFull_.notify_one();
    }
    return frame;
}

void MpAudioRender::holdFrame(FramePtr frame, uint64_t generation) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // A flush since the frame was taken made it stale.
    if (generation == flushCount_ && !held_)
        held_ = std::move(frame);
}

void MpAudioRender::fillProps(const AVFrame* frame, SRC_ST_PROP* props) const {
    *props = props_;
    SRC_ST_PROP::Audio& a = props->audio;
    a.sampleRate = frame->sample_rate;
    a.sampleFmtName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
    if (hasLayout(frame->ch_layout)) {
        a.channelLayout = maskOf(frame->ch_layout);
    } else {
        AVChannelLayout layout = defaultLayout(frame->ch_layout.nb_channels);
        a.channelLayout = maskOf(layout);
        av_channel_layout_uninit(&layout);
    }
    if (a.timeBaseNum <= 0 || a.timeBaseDen <= 0) {
        a.timeBaseNum = 1;
        a.timeBaseDen = frame->sample_rate;
    }
}

bool MpAudioRender::editFrame(AVFrame* frame, FramePtr* output) {
    std::lock_guard<std::mutex> lock(editorMutex_);
    if (!editor_)
        return false;
    SRC_ST_PROP props;
    fillProps(frame, &props);
    if (!sameProps(props.audio, props_.audio) && avEditor_changeStreamProp(editor_, 0, &props) >= 0)
        props_ = props;
    avEditor_pushFrames(editor_, 0, frame);
    AVFrame* out = nullptr;
    avEditor_getOutput(editor_, &out);
    output->reset(out);
    return true;
}

int MpAudioRender::convertFrame(const AVFrame* output) {
    AVChannelLayout layout{};
    if (hasLayout(output->ch_layout))
        assignLayout(&layout, output->ch_layout);
    else
        layout = defaultLayout(output->ch_layout.nb_channels);

    if (output->format != source_.sampleFmt || output->sample_rate != source_.sampleRate ||
        av_channel_layout_compare(&layout, &source_.layout) != 0) {
        converter_.reset();
        SwrContext* swr = nullptr;
        int ret = swr_alloc_set_opts2(
            &swr, &devFormat_.layout, devFormat_.sampleFmt, devFormat_.sampleRate, &layout,
            static_cast<AVSampleFormat>(output->format), output->sample_rate, 0, nullptr);
        if (ret >= 0)
            ret = swr_init(swr);
        if (ret < 0) {
            swr_free(&swr);
            Log(kTag, kError,
                "Cannot create sample rate converter for conversion of %d Hz %s %d channels to "
                "%d Hz %s %d channels!",
                output->sample_rate, formatName(output->format), layout.nb_channels,
                devFormat_.sampleRate, formatName(devFormat_.sampleFmt),
                devFormat_.layout.nb_channels);
            // Nothing is known to match now, so the next frame builds a converter again.
            source_.sampleFmt = AV_SAMPLE_FMT_NONE;
            av_channel_layout_uninit(&layout);
            return -1;
        }
        converter_.reset(swr);
        source_.sampleFmt = static_cast<AVSampleFormat>(output->format);
        source_.sampleRate = output->sample_rate;
        assignLayout(&source_.layout, layout);
    }
    av_channel_layout_uninit(&layout);

    const int frameBytes = deviceFrameBytes();
    if (converter_) {
        uint8_t* planes[1] = {chunkBuffer_.get()};
        const int maxSamples = kChunkBytes / frameBytes;
        const int n =
            swr_convert(converter_.get(), planes, maxSamples,
                        const_cast<const uint8_t**>(output->extended_data), output->nb_samples);
        if (n < 0) {
            Log(kTag, kError, "swr_convert() failed\n");
            return -1;
        }
        if (n == maxSamples) {
            Log(kTag, kError, "warning: audio buffer is probably too small");
            swr_init(converter_.get());
        }
        return n * frameBytes;
    }
    int samples = std::max(output->nb_samples, 0);
    if (samples > kChunkBytes / frameBytes) {
        samples = kChunkBytes / frameBytes;
        Log(kTag, kError, "warning: audio buffer is probably too small\n");
    }
    int bytes = samples * frameBytes;
    bytes = std::min(bytes, std::max(output->linesize[0], 0)) / frameBytes * frameBytes;
    if (bytes > 0 && output->data[0])
        std::memcpy(chunkBuffer_.get(), output->data[0], static_cast<size_t>(bytes));
    return output->data[0] ? bytes : 0;
}

bool MpAudioRender::awaitingAutoPause() {
    if (autoPauseSince_ == kNoAutoPause)
        return false;
    // A pause that never comes must not silence the preview for good.
    if (host_.is_paused() || host_.needProcSeekRequest() ||
        host_.nowMicros() - autoPauseSince_ > kAutoPauseLimit) {
        autoPauseSince_ = kNoAutoPause;
        return false;
    }
    return true;
}

int MpAudioRender::nextAudioChunk(double* pts, bool* waited) {
    for (;;) {
        if (host_.is_paused() && !host_.needProcSeekRequest()) {
            autoPauseSince_ = kNoAutoPause;
            return -1;
        }
        if (awaitingAutoPause())
            return -1;
        if (host_.is_abort_request())
            return -1;
        bool reportEnd = false;
        uint64_t generation = 0;
        FramePtr frame = takeFrame(waited, &reportEnd, &generation);
        // The end before a seek waiting to be taken up is no end: the seek reads on. Should
        // the seek fail, the end is reported on a later callback.
        if (reportEnd && host_.needProcSeekRequest()) {
            std::lock_guard<std::mutex> lock(queueMutex_);
            endReported_ = false;
        } else if (reportEnd) {
            host_.procStreamEOFReached(true);
        }
        if (!frame) {
            // During a seek the queue runs empty on its way to the target, whose time
            // the clock reads meanwhile.
            if (!host_.needProcSeekRequest())
                starved_ = true;
            return -1;
        }
        const bool timed = frame->pts != AV_NOPTS_VALUE;
        if (timed) {
            const double start = frame->pts * kSecondsPerTick;
            const double length = frame->sample_rate > 0
                                      ? static_cast<double>(frame->nb_samples) / frame->sample_rate
                                      : 0.0;
            if (host_.checkNeedDropAudioDataForSeek(start + length))
                continue;
            double target = 0;
            bool picturesLand = false;
            if (host_.soundSeek(&target, &picturesLand)) {
                // The sound starts at the target inside its frame, not at the next one.
                if (start < target)
                    frame = cutFrame(std::move(frame), target);
                // Until the picture at the target is shown the sound waits there, so
                // both start from it.
                if (picturesLand && !producerBlocked()) {
                    holdFrame(std::move(frame), generation);
                    return -1;
                }
                // Paused, the sound that lands the seek waits for the resume instead of
                // going by muted.
                if (!picturesLand && host_.is_paused()) {
                    if (!host_.procSeekSyncForAudio())
                        continue;
                    holdFrame(std::move(frame), generation);
                    return -1;
                }
            } else if (host_.hasVideoOutput() && startsAfterGap(start) && !producerBlocked()) {
                holdFrame(std::move(frame), generation);
                starved_ = true;
                return -1;
            }
        }
        // With video the first picture decides and the frame goes. Without, the pause is
        // only asked for: the frame waits at the head, and the queue with it, until the
        // pause has come.
        if (host_.checkAutoPause(true)) {
            if (host_.hasVideoOutput())
                return -1;
            holdFrame(std::move(frame), generation);
            autoPauseSince_ = host_.nowMicros();
            return -1;
        }

        FramePtr edited;
        const bool usedEditor = editFrame(frame.get(), &edited);
        const AVFrame* output = usedEditor ? edited.get() : frame.get();
        if (!output)
            return -1;
        if (timed && output->pts != AV_NOPTS_VALUE)
            audioClock_ = frame->pts * kSecondsPerTick;
        const int size = convertFrame(output);
        if (size < 0)
            return -1;
        const double clock = audioClock_;
        *pts = clock;
        if (output->sample_rate > 0)
            audioClock_ = clock + static_cast<double>(output->nb_samples) / output->sample_rate;
        edited.reset();
        frame.reset();
        if (!host_.procSeekSyncForAudio())
            return -1;
        starved_ = false;
        chunkGeneration_ = generation;
        return size;
    }
}

FramePtr MpAudioRender::cutFrame(FramePtr frame, double start) const {
    const double pts = frame->pts * kSecondsPerTick;
    const int64_t skip = static_cast<int64_t>((start - pts) * frame->sample_rate);
    if (skip <= 0 || skip >= frame->nb_samples || frame->sample_rate <= 0)
        return frame;
    FramePtr cut(av_frame_alloc());
    if (!cut)
        return frame;
    cut->format = frame->format;
    cut->sample_rate = frame->sample_rate;
    cut->nb_samples = frame->nb_samples - static_cast<int>(skip);
    if (av_channel_layout_copy(&cut->ch_layout, &frame->ch_layout) < 0 ||
        av_frame_get_buffer(cut.get(), 0) < 0 || av_frame_copy_props(cut.get(), frame.get()) < 0)
        return frame;
    av_samples_copy(cut->extended_data, frame->extended_data, 0, static_cast<int>(skip),
                    cut->nb_samples, frame->ch_layout.nb_channels,
                    static_cast<AVSampleFormat>(frame->format));
    cut->pts = frame->pts + skip * 1000000 / frame->sample_rate;
    return cut;
}

bool MpAudioRender::startsAfterGap(double start) const {
    // More than this between the sound played and the next is a gap, not jitter.
    constexpr double kGap = 0.1;
    if (!starved_)
        return start > audioClock_ + kGap;
    // Nothing plays: the pictures keep the time, and what is handed over now is heard a
    // device buffer or two later.
    const int frameBytes = deviceFrameBytes();
    const double bytesPerSecond = static_cast<double>(frameBytes) * devFormat_.sampleRate;
    const double latency = bytesPerSecond > 0 ? 2.0 * deviceBufferSize_ / bytesPerSecond : 0.0;
    return start > host_.get_master_clock() + latency + kGap / 10;
}

bool MpAudioRender::producerBlocked() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return producerWaiting_;
}

std::unique_ptr<IAudioOutput> createAudioRender(IRenderHost& host, QObject* parent) {
    return std::make_unique<MpAudioRender>(host, parent, createSdlAudioDevice());
}
