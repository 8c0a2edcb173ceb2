#include "avMediaInput.h"

#include "AssFontConf.h"
#include "BaseInputProxy.h"
#include "FfHandles.h"
#include "FfMediaInput.h"
#include "InputInterrupt.h"
#include "InputRecords.h"
#include "InputRegistry.h"
#include "MediaInputBase.h"
#include "MediaStream.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace {

// Marks the frames that the engine handed out, so that release refuses foreign ones.
char g_engineFrameMarker;

// One lock per opened input: a host may read on one thread while another seeks. Kept
// beside the records so that their layout stays what hosts know; a record the engine did
// not make has no lock and is used as it is.
class InputLocks {
public:
    using Lock = std::shared_ptr<std::recursive_mutex>;
    static InputLocks& instance() {
        static InputLocks locks;
        return locks;
    }
    void add(const avMediainputfile* file, std::shared_ptr<InputInterrupt> interrupt) {
        std::lock_guard<std::mutex> guard(mutex_);
        locks_[file] = std::make_shared<std::recursive_mutex>();
        if (interrupt)
            interrupts_[file] = std::move(interrupt);
    }
    void remove(const avMediainputfile* file) {
        std::lock_guard<std::mutex> guard(mutex_);
        locks_.erase(file);
        interrupts_.erase(file);
    }
    // Never waits for the record's own lock, which a blocked read or seek may hold.
    void interrupt(const avMediainputfile* file) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = interrupts_.find(file);
        if (it != interrupts_.end())
            it->second->raised = true;
    }
    Lock find(const avMediainputfile* file) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = locks_.find(file);
        return it == locks_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const avMediainputfile*, Lock> locks_;
    std::unordered_map<const avMediainputfile*, std::shared_ptr<InputInterrupt>> interrupts_;
};

// Holds the input's lock for the length of one exported call.
class InputGuard {
public:
    explicit InputGuard(const avMediainputfile* file) noexcept {
        try {
            if (file)
                lock_ = InputLocks::instance().find(file);
            if (lock_)
                lock_->lock();
        } catch (...) {
            lock_.reset(); // nothing may leave an export; the call goes on unlocked
        }
    }
    ~InputGuard() {
        if (lock_)
            lock_->unlock();
    }
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

private:
    InputLocks::Lock lock_;
};

void refreshStreamRecord(avMediaInputStream* record, MediaStream* stream) {
    const int companion = record->companionStream;
    // The fill makes new copies; the old ones must not leak.
    setInputStreamExtradata(record, nullptr, 0);
    setInputStreamSubtitleHeader(record, nullptr, 0);
    stream->fillStreamInfo(record);
    record->stream = stream;
    record->index = stream->index();
    record->companionStream = companion;
}

avMediaInputStream* recordOf(avMediainputfile* file, MediaStream* stream) {
    for (int i = 0; i < file->streamCount; ++i)
        if (file->streams[i] && file->streams[i]->stream == stream)
            return file->streams[i];
    return nullptr;
}

// Closes a half-built record when its building throws.
struct FileRecordDeleter {
    void operator()(avMediainputfile* file) const { avMedia_CloseInputFile(file); }
};

avMediainputfile* buildFileRecord(MediaInputBase* rawInput,
                                  std::shared_ptr<InputInterrupt> interrupt) {
    std::unique_ptr<MediaInputBase> input(rawInput);
    std::unique_ptr<avMediainputfile, FileRecordDeleter> record(allocInputFileRecord());
    avMediainputfile* file = record.get();
    if (!file)
        return nullptr;
    file->input = input.release();
    file->input->fillFileInfo(file);

    int count = file->input->streamCount();
    if (count < 0)
        count = 0;
    if (count > 0) {
        file->streams = static_cast<avMediaInputStream**>(
            av_calloc(static_cast<size_t>(count), sizeof(avMediaInputStream*)));
        if (!file->streams)
            count = 0;
    }
    file->streamCount = count;

    int widest = -1, widestWidth = 0, companion = -1;
    for (int i = 0; i < count; ++i) {
        avMediaInputStream* record = allocInputStreamRecord();
        file->streams[i] = record;
        if (!record)
            continue;
        MediaStream* st = file->input->streamAt(i);
        if (!st) {
            // Keeps the positions aligned with the input; the record describes nothing.
            miLog(mitag::kInput, MI_LOG_ERROR, "No stream at position %d, its record stays empty",
                  i);
            record->index = i;
            record->mediaType = AVMEDIA_TYPE_UNKNOWN;
            continue;
        }
        refreshStreamRecord(record, st);
        if (st->codecId() == AV_CODEC_ID_H264 && record->width > widestWidth) {
            widestWidth = record->width;
            widest = i;
        }
        if (st->codecId() == ff::kStereoCompanionCodecId)
            companion = i;
    }
    if (widest >= 0 && companion >= 0)
        file->streams[widest]->companionStream = companion;

    file->duration = static_cast<double>(file->input->duration()) / 1000000.0;
    file->stereoPair = file->input->getSpecInfo(2, 0) > 0 ? 1 : 0;
    InputLocks::instance().add(file, std::move(interrupt));
    return record.release();
}

// An audio frame whose format differs from its record: the record learns the new format
// and the host is told, as for a video frame whose geometry changed.
bool audioFormatChanged(avMediaInputStream* record, MediaStream* st, const AVFrame* frame) {
    if (!record ||
        (record->sampleRate == frame->sample_rate &&
         record->channels == frame->ch_layout.nb_channels && record->sampleFmt == frame->format))
        return false;
    refreshStreamRecord(record, st);
    // Whatever the stream describes, the frame is what the host gets.
    record->sampleRate = frame->sample_rate;
    record->channels = frame->ch_layout.nb_channels;
    record->sampleFmt = frame->format;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        record->channelLayout = frame->ch_layout.u.mask;
    if (av_channel_layout_describe(&frame->ch_layout, record->channelLayoutText,
                                   sizeof(record->channelLayoutText)) < 0)
        record->channelLayoutText[0] = '\0';
    return true;
}

int fillFromStream(avMediainputfile* file, MediaStream* st, avMediaInputPacket* packet) {
    packet->streamIndex = st->index();
    // Nothing reaches the host under an index its record does not have.
    if (packet->streamIndex < 0 || packet->streamIndex >= file->streamCount ||
        !file->streams[packet->streamIndex]) {
        miLog(mitag::kInput, MI_LOG_ERROR, "A stream without a record (index %d) is not delivered",
              packet->streamIndex);
        st->setUsed(false);
        return AVERROR(EAGAIN);
    }
    if (st->isCopy()) {
        ff::PacketPtr owned(av_packet_alloc());
        if (!owned)
            return AVERROR(ENOMEM);
        if (!st->getPacket(owned.get()))
            return AVERROR(EAGAIN);
        AVPacket* pkt = owned.release();
        packet->kind = AVMI_PACKET_COMPRESSED;
        packet->payload.packet = pkt;
        packet->duration = pkt->duration > INT_MAX ? INT_MAX : static_cast<int>(pkt->duration);
        return 0;
    }
    const int type = st->mediaType();
    if (type == AVMEDIA_TYPE_SUBTITLE) {
        if (!st->getSubtitle(&packet->payload.subtitle))
            return AVERROR(EAGAIN);
        packet->kind = AVMI_PACKET_SUBTITLE;
        return 0;
    }
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        return AVERROR(EAGAIN);
    AVFrame* raw = nullptr;
    const bool got = type == AVMEDIA_TYPE_VIDEO ? st->getVideoFrame(&raw) : st->getAudioFrame(&raw);
    ff::FramePtr owned(raw);
    if (!got || !owned)
        return AVERROR(EAGAIN);
    AVFrame* frame = owned.release();
    frame->opaque = &g_engineFrameMarker;
    packet->kind = AVMI_PACKET_FRAME;
    packet->payload.frame = frame;
    if (type == AVMEDIA_TYPE_AUDIO) {
        packet->geometryChanged = audioFormatChanged(recordOf(file, st), st, frame) ? 1 : 0;
        return 0;
    }
    packet->geometryChanged = st->geometryChanged() ? 1 : 0;
    if (packet->geometryChanged)
        if (avMediaInputStream* record = recordOf(file, st))
            refreshStreamRecord(record, st);
    return 0;
}

int takeFromOutput(avMediainputfile* file, avMediaInputPacket* packet) {
    MediaStream* st = file->input->checkOutputStream(-1);
    if (!st)
        return AVERROR(EAGAIN);
    return fillFromStream(file, st, packet);
}

bool usable(const avMediaInputStream* s) {
    if (!s || !s->hasDecoder || (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return false;
    switch (s->mediaType) {
    case AVMEDIA_TYPE_VIDEO:
        return int64_t(s->width) * s->height > 0 && s->pixFmt != -1;
    case AVMEDIA_TYPE_AUDIO:
        return s->channels >= 1 && s->channels <= 8 && s->sampleRate > 0 && s->sampleFmt != -1;
    case AVMEDIA_TYPE_SUBTITLE:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

int avMedia_CheckFontConf(int create) {
    try {
        return writeFontsConf(create == 1);
    } catch (...) {
        return -1;
    }
}

avMediainputfile* avMedia_ParseInputFile(const char* description, FnInputParams* options) {
    MediaInputRegistry& registry = MediaInputRegistry::instance();
    registry.lendOptions(options);
    avMediainputfile* file = avMedia_ParseInputFileSimple(description);
    registry.clearLentOptions();
    return file;
}

avMediainputfile* avMedia_ParseInputFileSimple(const char* description) {
    MediaInputRegistry& registry = MediaInputRegistry::instance();
    avMediainputfile* file = nullptr;
    try {
        if (description) {
            // Every input this parse opens, however deeply nested, shares one interrupt.
            InputInterruptScope interrupt;
            if (MediaInputBase* input = parseInputDescription(description))
                file = buildFileRecord(input, interrupt.interrupt());
        }
    } catch (...) {
        miLog(mitag::kInput, MI_LOG_ERROR, "Parsing an input description failed");
        file = nullptr;
    }
    // Options lent or added for this parse never reach the next one.
    registry.clearLentOptions();
    return file;
}

void avMedia_InterruptInputFile(avMediainputfile* file) {
    if (!file)
        return;
    try {
        InputLocks::instance().interrupt(file);
    } catch (...) {
        miLog(mitag::kInput, MI_LOG_ERROR, "Interrupting an input failed");
    }
}

void avMedia_SetInterruptCheck(int (*check)(void*), void* opaque) {
    setThreadInterruptCheck(check, opaque);
}

int avMedia_StartInputFile(avMediainputfile* file) {
    InputGuard guard(file);
    if (!file || !file->input)
        return -1;
    try {
        MediaInputBase* input = file->input;
        bool ok = true;
        const int count = input->streamCount();
        for (int i = 0; i < count && ok; ++i) {
            MediaStream* st = input->streamAt(i);
            if (st && st->isUsed() && !st->open())
                ok = false;
        }
        if (ok)
            ok = input->start();
        for (int i = 0; i < file->streamCount; ++i) {
            MediaStream* st = input->streamAt(i);
            if (st && file->streams[i])
                refreshStreamRecord(file->streams[i], st);
        }
        return ok ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

int avMedia_StartInputFileEx(avMediainputfile* file, AVAppType type) {
    InputGuard guard(file);
    if (!file || !file->input)
        return -1;
    file->input->setAppType(type);
    return avMedia_StartInputFile(file);
}

void avMedia_CloseInputFile(avMediainputfile* file) {
    if (!file)
        return;
    try {
        InputGuard guard(file);
        MediaInputBase* input = file->input;
        file->input = nullptr;
        // Reading stops before the streams close under it.
        if (input)
            input->stop();
        for (int i = 0; i < file->streamCount; ++i)
            if (file->streams && file->streams[i] && file->streams[i]->stream)
                file->streams[i]->stream->close();
        InputLocks::instance().remove(file);
        freeInputFileRecord(file);
        delete input;
    } catch (...) {
        miLog(mitag::kInput, MI_LOG_ERROR, "Closing an input failed");
    }
}

void avMedia_CloseInputStream(avMediaInputStream* stream) {
    if (!stream)
        return;
    setInputStreamExtradata(stream, nullptr, 0);
    setInputStreamSubtitleHeader(stream, nullptr, 0);
    if (stream->stream)
        stream->stream->close();
}

int avMedia_SeekInputFile(avMediainputfile* file, int64_t microseconds, int streamIndex) {
    InputGuard guard(file);
    if (!file || !file->input)
        return -1;
    try {
        return file->input->seekTo(microseconds, streamIndex) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

int avMedia_GetInputPkt(avMediainputfile* file, avMediaInputPacket* packet) {
    InputGuard guard(file);
    if (!file || !file->input || !packet)
        return AVERROR(EINVAL);
    try {
        int ret = takeFromOutput(file, packet);
        if (ret != AVERROR(EAGAIN))
            return ret;
        ret = file->input->pushPacket();
        if (ret < 0)
            return ret;
        return takeFromOutput(file, packet);
    } catch (...) {
        return AVERROR(ENOMEM);
    }
}

int avMedia_WaitInputPkt(avMediainputfile* file, int milliseconds) {
    const std::chrono::milliseconds limit(std::max(0, milliseconds));
    FfMediaInput* reader = nullptr;
    {
        InputGuard guard(file);
        if (!file || !file->input)
            return -1;
        // One file read at a time: the file behind the proxies that pass one input through.
        MediaInputBase* input = file->input;
        while (auto* proxy = dynamic_cast<BaseInputProxy*>(input)) {
            if (proxy->parallel())
                break;
            input = proxy->currentInput();
        }
        reader = dynamic_cast<FfMediaInput*>(input);
        if (reader) {
            try {
                reader->waitForQueueChange(limit);
                return 0;
            } catch (...) {
                return 0;
            }
        }
    }
    std::this_thread::sleep_for(limit);
    return 0;
}

int avMedia_ReleaseInputPkt(avMediainputfile*, avMediaInputPacket* packet) {
    if (!packet)
        return AVERROR_INVALIDDATA;
    // The record is the host's C record: its payload is freed in place and null left behind.
    switch (packet->kind) {
    case AVMI_PACKET_COMPRESSED:
        av_packet_free(&packet->payload.packet);
        return 0;
    case AVMI_PACKET_FRAME:
        if (!packet->payload.frame || packet->payload.frame->opaque != &g_engineFrameMarker)
            return AVERROR_INVALIDDATA;
        av_frame_free(&packet->payload.frame);
        return 0;
    case AVMI_PACKET_SUBTITLE:
        avsubtitle_free(&packet->payload.subtitle);
        return 0;
    default:
        return AVERROR_INVALIDDATA;
    }
}

int avMedia_SetDiscardFlag(avMediaInputStream* stream, int keep) {
    if (stream && stream->stream)
        stream->stream->setUsed(keep != 0);
    return 0;
}

int avMedia_CheckStreamSpecifier(avMediainputfile* file, avMediaInputStream* stream,
                                 const char* specifier) {
    InputGuard guard(file);
    if (!file || !file->input || !stream || !stream->stream)
        return -1;
    try {
        return file->input->checkStreamSpecifier(stream->stream, specifier);
    } catch (...) {
        return -1;
    }
}

int avMedia_IsUsableInputStream(avMediaInputStream* stream) {
    return usable(stream) ? 1 : 0;
}

int avMedia_BetterVideoStream(avMediaInputStream* current, avMediaInputStream* candidate) {
    if (!usable(candidate))
        return 0;
    if (!current)
        return 1;
    const auto rank = [](const avMediaInputStream* st) {
        return VideoRank{st->codecTimeBase.num != 0, st->probeFrameCount,
                         int64_t(st->width) * st->height};
    };
    return betterVideoRank(rank(current), rank(candidate)) ? 1 : 0;
}

int avMedia_CopyStreamParams(avMediaInputStream* stream, AVFormatContext* outFormat,
                             AVStream* outStream, int copyTimebaseMode) {
    if (!stream || !stream->stream)
        return -1;
    try {
        return stream->stream->copyStreamParams(outFormat, outStream, copyTimebaseMode);
    } catch (...) {
        return -1;
    }
}

void avMedia_SetStream4Copy(avMediaInputStream* stream) {
    if (stream && stream->stream)
        stream->stream->setCopy(true);
}

int avMedia_ParserSplitPkt(avMediaInputStream* stream, AVCodecContext* codec, const uint8_t* buffer,
                           int size) {
    if (!stream || !stream->stream)
        return 0;
    return stream->stream->parserSplit(codec, buffer, size);
}

// Exports that only remain for old hosts: they do nothing.
int avMedia_SetCodecWidth(...) {
    return -1;
}
int avMedia_SetCodecHeight(...) {
    return -1;
}
int avMedia_GetReinitFilterFlag(...) {
    return -1;
}
int avMedia_DiscardUnusedPrograms(...) {
    return -1;
}
int avMedia_GetAudioChannelLayout(...) {
    return -1;
}
AVDictionary* avMedia_GetStreamMetaData(...) {
    return nullptr;
}
AVDictionary* avMedia_GetFileMetaData(...) {
    return nullptr;
}
void avMedia_PacketDestruct(...) {}
}
