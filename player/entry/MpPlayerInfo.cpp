// File information and thumbnails: a copy of an opened input's record that outlives it,
// and a small RGB24 picture of its best video stream.
#include "MpPlayer.h"
#include "entry/MpPlayerInfoKit.h"

#include "MediaInputRecords.h"
#include "Rezorez.h"
#include "avMediaInput.h"
#include "options/FnOptions.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace {

// Log tag and levels, then the grab's limits: the default size serves a slot that asks for none,
// and the wait step is the longest single wait for a packet.
constexpr const char* kTag = "MPPLAYER";
constexpr int kInfo = 1;
constexpr int kError = 2;
constexpr int kDefaultThumbWidth = 160;
constexpr int kDefaultThumbHeight = 120;
constexpr int kFramesBeforeFallback = 10;
constexpr int kWaitStepMs = 10;

// Zero-filled storage from FFmpeg's allocator, null when memory ran out. No constructor runs, so
// it suits plain records only, and each block must go back through av_free, not free or delete.
template <typename T> T* allocZeroed(size_t count = 1) {
    return static_cast<T*>(av_calloc(count, sizeof(T)));
}

// A copy of bytes in a zero-filled block of the same length; null for none.
uint8_t* copyBytes(const uint8_t* data, int size) {
    // Null stands both for nothing to copy and for no memory, so cloneFileInfo checks pointer and
    // size before it calls and can then read null as a failure.
    if (!data || size <= 0)
        return nullptr;
    auto* copy = allocZeroed<uint8_t>(static_cast<size_t>(size));
    if (copy)
        std::memcpy(copy, data, static_cast<size_t>(size));
    return copy;
}

// Lets every early return in cloneFileInfo drop a half-built copy: the record starts zeroed and
// releaseFileInfo copes with members that were never filled.
struct InfoFree {
    void operator()(avMediainputfile* info) const { mpinfo::releaseFileInfo(info); }
};
using InfoPtr = std::unique_ptr<avMediainputfile, InfoFree>;

struct SwsFree {
    void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

// One picture from av_image_alloc.
struct Image {
    // data[0] owns the single allocation and the other plane pointers lead into it, so only
    // data[0] is freed. Copying is off because two Images would free the same block.
    uint8_t* data[4] = {};
    int linesize[4] = {};
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { av_freep(&data[0]); }
    bool alloc(int width, int height, AVPixelFormat format) {
        // Rows are aligned to 16 bytes, so a stride can be longer than the pixels need; readers
        // must step by linesize. Call it once per Image, since a second call would overwrite
        // data[0] without freeing it.
        return av_image_alloc(data, linesize, width, height, format, 16) >= 0;
    }
};

// Copies count records whole into new ones of *target; fix then clears or copies what
// must not point into the source. false when memory ran out (what was made stays counted,
// so the caller's release frees it).
template <typename T, typename Fix>
bool cloneRecords(T* const* source, int count, T*** target, int* targetCount, Fix fix) {
    // An empty source is a success: the target stays null with a count of 0, as the zeroed record
    // had it.
    if (count <= 0 || !source)
        return true;
    *target = allocZeroed<T*>(static_cast<size_t>(count));
    if (!*target)
        return false;
    for (int i = 0; i < count; ++i) {
        // A null entry stays a null at the same position, so an index into the input's array also
        // fits the copy. For {A, null, C} the running count goes 1, then 3.
        if (!source[i])
            continue;
        T* record = allocZeroed<T>();
        if (!record)
            return false;
        *record = *source[i];
        (*target)[i] = record;
        *targetCount = i + 1;
        // The record is stored and counted before fix runs, so when fix fails the caller's release
        // still finds it. For the same reason fix must clear borrowed pointers before it does
        // anything that can fail.
        if (!fix(*record, *source[i]))
            return false;
    }
    *targetCount = count;
    return true;
}

// Nothing may leave an exported operation as an exception.
template <typename F> bool guarded(F&& body) {
    try {
        return body();
    } catch (...) {
        return false;
    }
}

// Qt strings become UTF-8 words here, the form the option parser takes.
std::vector<std::string> wordsOf(const QStringList& list) {
    std::vector<std::string> words;
    words.reserve(static_cast<size_t>(list.size()));
    for (const QString& w : list)
        words.push_back(w.toUtf8().toStdString());
    return words;
}

// One parse, the information and thumbnail of its first input, then the input closed
// and the parse state released.
bool infoFromWords(const std::vector<std::string>& words, avMediainputfile** info,
                   AVFileThumbnail** thumbnail, const char* parsedLine);

// Matches the index kept in the record, which need not be the position in the array. The input
// must not be null; the result is null when no record has that index.
avMediaInputStream* streamWithIndex(avMediainputfile* input, int index) {
    for (int i = 0; i < input->streamCount; ++i)
        if (input->streams[i] && input->streams[i]->index == index)
            return input->streams[i];
    return nullptr;
}

} // namespace

namespace mpinfo {

// Each list is copied record by record and then cut loose from the input, the lists chained so
// that the first failure stops the rest. Only the file's own metadata is duplicated; that of
// streams, programs and chapters is dropped. The copy belongs to the guard until the very end, so
// a failure anywhere frees what was made and gives null.
avMediainputfile* cloneFileInfo(const avMediainputfile* input) {
    if (!input)
        return nullptr;
    InfoPtr info(allocZeroed<avMediainputfile>());
    if (!info)
        return nullptr;
    avMediainputfile& out = *info;

    const bool copied =
        cloneRecords(input->streams, input->streamCount, &out.streams, &out.streamCount,
                     [](avMediaInputStream& s, const avMediaInputStream&) {
                         // Nothing in the copy may point into the input, which is closed soon.
                         s.extradata = nullptr;
                         s.extradataSize = 0;
                         s.subtitleHeader = nullptr;
                         s.subtitleHeaderSize = 0;
                         s.metadata = nullptr;
                         s.stream = nullptr;
                         if (s.mediaType == AVMEDIA_TYPE_VIDEO)
                             Log(kTag, kInfo, "Video stream wxh: %dx%d", s.width, s.height);
                         return true;
                     }) &&
        cloneRecords(input->programs, input->programCount, &out.programs, &out.programCount,
                     [](AVProgram& p, const AVProgram& src) {
                         // Cleared before the allocation below: if that fails, releaseFileInfo
                         // frees a null here and not the input's own array.
                         p.metadata = nullptr;
                         p.stream_index = nullptr;
                         p.nb_stream_indexes = 0;
                         if (src.nb_stream_indexes == 0 || !src.stream_index)
                             return true;
                         p.stream_index = allocZeroed<unsigned int>(src.nb_stream_indexes);
                         if (!p.stream_index)
                             return false;
                         std::memcpy(p.stream_index, src.stream_index,
                                     src.nb_stream_indexes * sizeof(unsigned int));
                         // The count is set only once the array is filled, so it never promises
                         // entries that are not there.
                         p.nb_stream_indexes = src.nb_stream_indexes;
                         return true;
                     }) &&
        cloneRecords(input->chapters, input->chapterCount, &out.chapters, &out.chapterCount,
                     [](AVChapter& c, const AVChapter&) {
                         c.metadata = nullptr;
                         return true;
                     });
    if (!copied)
        return nullptr;

    out.duration = input->duration;
    out.stereoPair = input->stereoPair;
    out.formatFlags = input->formatFlags;
    // A dictionary copied only in part is still hooked to the record, so the guard frees it on
    // this return.
    if (input->metadata && av_dict_copy(&out.metadata, input->metadata, 0) < 0)
        return nullptr;
    std::memcpy(out.formatName, input->formatName, sizeof(out.formatName));
    // The name is copied as a whole array, so the last byte is forced to end the string whatever
    // the source held.
    out.formatName[sizeof(out.formatName) - 1] = '\0';
    if (input->coverArt && input->coverArtSize > 0) {
        out.coverArt = copyBytes(input->coverArt, input->coverArtSize);
        if (!out.coverArt)
            return nullptr;
        out.coverArtSize = input->coverArtSize;
    }
    // A null input is the mark of a copy: freeFileInfo refuses a record that has one.
    out.input = nullptr;
    return info.release();
}

// Takes null and half-built copies, as the guard in cloneFileInfo needs. It must not be given the
// engine's own record, whose members are not separate blocks of this allocator's making for all
// that is known here.
void releaseFileInfo(avMediainputfile* info) {
    if (!info)
        return;
    for (int i = 0; info->streams && i < info->streamCount; ++i)
        av_free(info->streams[i]);
    av_free(info->streams);
    for (int i = 0; info->programs && i < info->programCount; ++i) {
        // Only programs own a further block, and reaching it needs a record that is there; av_free
        // itself accepts null.
        if (info->programs[i])
            av_free(info->programs[i]->stream_index);
        av_free(info->programs[i]);
    }
    av_free(info->programs);
    for (int i = 0; info->chapters && i < info->chapterCount; ++i)
        av_free(info->chapters[i]);
    av_free(info->chapters);
    av_dict_free(&info->metadata);
    av_free(info->coverArt);
    av_free(info);
}

// The slot's record is both request and result: its width and height ask for a size and are
// replaced by the size made. Success shows only in valid, which stays 0 on every early return. A
// record used again therefore asks for the size of its last picture.
void makeThumbnail(const AVFrame* frame, AVFileThumbnail** slot) {
    if (!slot || !frame)
        return;
    // From calloc, since freeThumbnail uses free; the zeros also make the new record ask for the
    // default size.
    if (!*slot) {
        *slot = static_cast<AVFileThumbnail*>(std::calloc(1, sizeof(AVFileThumbnail)));
        if (!*slot)
            return;
    }
    AVFileThumbnail& thumb = **slot;
    thumb.valid = 0;

    int width = kDefaultThumbWidth, height = kDefaultThumbHeight;
    if (thumb.width >= 1 && thumb.height >= 1) {
        // Each side is limited by itself, so the picture's proportions may change: 4000x240 asked
        // of a 1920x1080 frame gives 1920x240. The default size is not limited, so a 64x48 frame
        // is enlarged to 160x120.
        width = std::min(thumb.width, frame->width);
        height = std::min(thumb.height, frame->height);
    }
    if (width < 1 || height < 1 || frame->width < 1 || frame->height < 1)
        return;
    // swscale asserts on formats it does not know instead of refusing them.
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (format <= AV_PIX_FMT_NONE || format >= AV_PIX_FMT_NB || !sws_isSupportedInput(format))
        return;

    // The scaler to RGB24 always starts from planar 4:2:0.
    Image yuv;
    // These point either at the frame itself or into yuv, which is declared out here because it
    // must live until the second scaling has read it.
    const uint8_t* const* planes = frame->data;
    const int* strides = frame->linesize;
    if (format != AV_PIX_FMT_YUV420P) {
        SwsPtr toYuv(sws_getContext(frame->width, frame->height, format, frame->width,
                                    frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                    nullptr, nullptr));
        // This first conversion keeps the frame's full size; only the step to RGB24 changes it.
        if (!toYuv || !yuv.alloc(frame->width, frame->height, AV_PIX_FMT_YUV420P))
            return;
        sws_scale(toYuv.get(), frame->data, frame->linesize, 0, frame->height, yuv.data,
                  yuv.linesize);
        planes = yuv.data;
        strides = yuv.linesize;
    }
    SwsPtr toRgb(sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, width, height,
                                AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    Image rgb;
    if (!toRgb || !rgb.alloc(width, height, AV_PIX_FMT_RGB24))
        return;
    sws_scale(toRgb.get(), planes, strides, 0, frame->height, rgb.data, rgb.linesize);

    // Counts whole rows with their padding, as linesize tells the reader. The default 160x120 has
    // rows of 480 bytes, so 57600 in all.
    const size_t size = static_cast<size_t>(rgb.linesize[0]) * static_cast<size_t>(height);
    auto* data = static_cast<unsigned char*>(std::malloc(size));
    if (!data)
        return;
    std::memcpy(data, rgb.data[0], size);
    // The old pixels go only now that the new ones are ready, so a failure above leaves data still
    // pointing at a live block. It is released with free, so a caller's own data must come from
    // malloc too.
    std::free(thumb.data);
    thumb.data = data;
    thumb.width = width;
    thumb.height = height;
    thumb.linesize = rgb.linesize[0];
    thumb.size = static_cast<int>(size);
    // Set last, when size, stride and pixels agree with each other.
    thumb.valid = 1;
}

// Pulls packets from a started input, passing over those of other streams, and stops at the first
// frame chosen even if no picture could be made of it. There is no return value: callers look at
// the slot's valid.
void grabThumbnail(avMediainputfile* input, int streamIndex, AVFileThumbnail** slot) {
    if (!input)
        return;
    // How long the grab may wait for packets in all, decoding not counted, before it
    // gives up.
    const std::chrono::steady_clock::duration patience =
        std::chrono::milliseconds(input->stereoPair ? 500 : 300);
    // Grows only on empty reads. With full 10 ms steps, 300 ms are used up after thirty of them;
    // if every wait returns at once, after 300.
    std::chrono::steady_clock::duration waited{};
    int counted = 0;
    // Try-again only means nothing is ready yet; anything else negative ends the grab.
    for (int ret = 0; (ret >= 0 || ret == AVERROR(EAGAIN)) && waited < patience;) {
        avMediaInputPacket pkt{};
        ret = avMedia_GetInputPkt(input, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            // Woken as soon as the reading thread queues the next packet; the step only
            // bounds the wait where no such thread reads. A wait that returns at once still
            // counts a little, so that a source that never gives anything cannot spin here.
            const auto since = std::chrono::steady_clock::now();
            avMedia_WaitInputPkt(input, kWaitStepMs);
            waited += std::max<std::chrono::steady_clock::duration>(
                std::chrono::steady_clock::now() - since, std::chrono::milliseconds(1));
            continue;
        }
        if (ret < 0)
            break;
        bool chosen = false;
        const AVFrame* frame = pkt.kind == AVMI_PACKET_FRAME ? pkt.payload.frame : nullptr;
        if (frame && pkt.streamIndex == streamIndex) {
            // Without an intra picture, ten frames of this stream raise counted from 0 to 10 and
            // the next one is taken. Frames of other streams do not count.
            if (frame->pict_type == AV_PICTURE_TYPE_I || counted == kFramesBeforeFallback)
                chosen = true;
            else
                ++counted;
            if (chosen) {
                makeThumbnail(frame, slot);
                // Noted on the input's record, from which getFileInfoAndThumbnailImpl carries it
                // into the copy made earlier. The frame must be read before the packet is released
                // below.
                if (avMediaInputStream* s = streamWithIndex(input, streamIndex))
                    s->interlaced = frame->interlaced_frame;
            }
        }
        avMedia_ReleaseInputPkt(input, &pkt);
        if (chosen)
            break;
    }
}

// Only the first free comma counts: "normal=a\,b,c" becomes "normal=a\,b,trim:3000:100000,c". A
// list with nothing to change comes back equal to the one given, which getFileInfoAndThumbnailEx
// uses to tell whether a second parse would differ.
QStringList trimmedForThumbnail(const QStringList& words) {
    QStringList out;
    out.reserve(words.size());
    for (const QString& word : words) {
        int comma = -1;
        if (word.startsWith(QLatin1String("normal="))) {
            for (int i = 0; i < word.size(); ++i) {
                if (word[i] == QLatin1Char(',') && (i == 0 || word[i - 1] != QLatin1Char('\\'))) {
                    comma = i;
                    break;
                }
            }
        }
        if (comma < 0) {
            out << word;
            continue;
        }
        QString trimmed = word;
        trimmed.insert(comma + 1, QLatin1String("trim:3000:100000,"));
        out << trimmed;
    }
    return out;
}

} // namespace mpinfo

// True means that *info holds a copy, not that there is a picture: a missing or failed thumbnail
// does not alter the result, so callers check valid. The input stays open and is the caller's to
// close.
bool MpPlayer::getFileInfoAndThumbnailImpl(avMediainputfile* input, avMediainputfile** info,
                                           AVFileThumbnail** thumbnail) {
    if (!input || !info || *info)
        return false;
    // A file that is not there, or an open that gave up, leaves a record with neither
    // streams nor a format: that is no information.
    if (input->streamCount <= 0 && input->formatName[0] == '\0')
        return false;
    *info = mpinfo::cloneFileInfo(input);
    if (!*info)
        return false;
    // A known format without streams still counts as information.
    if (input->streamCount <= 0 || !input->streams)
        return true;

    // Every stream gets flag 0 in this pass and the best video stream alone gets 1 after it,
    // before the input is started. On a tie the earlier stream stays, as a later one must be
    // judged better to replace it.
    int best = -1;
    for (int i = 0; i < input->streamCount; ++i) {
        avMediaInputStream* s = input->streams[i];
        if (!s)
            continue;
        avMedia_SetDiscardFlag(s, 0);
        if (s->mediaType != AVMEDIA_TYPE_VIDEO || !avMedia_IsUsableInputStream(s))
            continue;
        if (best < 0 || avMedia_BetterVideoStream(input->streams[best], s))
            best = i;
    }
    // Nothing to picture, as in a file with sound only; the slot is left untouched.
    if (best < 0)
        return true;
    avMediaInputStream* stream = input->streams[best];
    avMedia_SetDiscardFlag(stream, 1);
    // The grab compares packets with the stream's own index, so that is passed and not the array
    // position best.
    if (thumbnail && avMedia_StartInputFileEx(input, AV_APP_TYPE_INFO) == 0)
        mpinfo::grabThumbnail(input, stream->index, thumbnail);
    // The copy was made before any frame was decoded, so what the grab learned is added now. The
    // same position fits both arrays because cloneRecords keeps null entries in place.
    if (best < (*info)->streamCount && (*info)->streams[best])
        (*info)->streams[best]->interlaced = input->streams[best]->interlaced;
    return true;
}

// Here the picture is the whole purpose, so unlike getFileInfoAndThumbnailImpl it returns false
// when none was made; asking for none is a success. The choice of streams is left as the caller
// set it.
bool MpPlayer::retrieveStreamExtInfo(avMediainputfile* input, int streamIndex,
                                     AVFileThumbnail** thumbnail) {
    if (!thumbnail)
        return true;
    if (!input || avMedia_StartInputFileEx(input, AV_APP_TYPE_INFO) != 0)
        return false;
    mpinfo::grabThumbnail(input, streamIndex, thumbnail);
    return *thumbnail && (*thumbnail)->valid;
}

bool MpPlayer::freeFileInfo(avMediainputfile** info) {
    if (!info || !*info)
        return false;
    // Only copies are ours to free; the engine's own record still owns its input.
    if ((*info)->input)
        return false;
    mpinfo::releaseFileInfo(*info);
    *info = nullptr;
    return true;
}

// Both blocks come from the C heap in makeThumbnail, hence free here and not av_free.
bool MpPlayer::freeThumbnail(AVFileThumbnail** thumbnail) {
    if (!thumbnail || !*thumbnail)
        return false;
    std::free((*thumbnail)->data);
    std::free(*thumbnail);
    *thumbnail = nullptr;
    return true;
}

int MpPlayer::checkFontConf(int create) {
    return avMedia_CheckFontConf(create);
}

// The zeroed layout has no native order, so 0 or fewer channels give 0, as does a count whose
// default layout has no native order. Two channels give the stereo mask, 3.
uint64_t MpPlayer::get_default_channel_layout(int channels) {
    AVChannelLayout layout{};
    if (channels > 0)
        av_channel_layout_default(&layout, channels);
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

// Returns 1 when the reduced fraction is exact and 0 when it had to be rounded to fit max; null
// pointers also give 0. 1920/1080 with a max of 100 gives 16/9 and 1.
int MpPlayer::rational_reduce(int* num, int* den, int64_t numerator, int64_t denominator,
                              int64_t max) {
    if (!num || !den)
        return 0;
    return av_reduce(num, den, numerator, denominator, max);
}

// Reaches the protected shared body for the parse helper.
class MpPlayerInfoAccess : public MpPlayer {
public:
    using MpPlayer::getFileInfoAndThumbnailImpl;
};

namespace {

bool infoFromWords(const std::vector<std::string>& words, avMediainputfile** info,
                   AVFileThumbnail** thumbnail, const char* parsedLine) {
    avMediainputfile* input = fnopt_ParseFirstInput(words);
    if (parsedLine)
        Log(kTag, kInfo, "%s", parsedLine);
    const bool ok = MpPlayerInfoAccess::getFileInfoAndThumbnailImpl(input, info, thumbnail);
    // The copy and the thumbnail own their bytes, so the input can go now. Both steps run whether
    // or not the copy succeeded, which lets getFileInfoAndThumbnailEx parse again straight after.
    avMedia_CloseInputFile(input);
    fnopt_ReleaseLocked();
    return ok;
}

} // namespace

bool MpPlayer::init() {
    return guarded([] {
        fnopt_SetInputOnly();
        // SDL reads hints when its subsystems start, so both are set before SDL_Init.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // SIGINT and SIGTERM are the host's: SDL would turn them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO) != 0) {
            Log(kTag, kError, "Could not initialize SDL - %s", SDL_GetError());
            Log(kTag, kError, "(Did you set the DISPLAY variable?)");
            return false;
        }
        Log(kTag, kInfo, "SDL initiated");
        // SDL drops ignored types instead of queueing them, so they do not pile up unread.
        SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
        SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
        return true;
    });
}

// SDL_Quit ends all of SDL for the whole process, however often init ran, so it belongs after the
// last preview is closed.
void MpPlayer::uninit() {
    SDL_Quit();
}

// A single parse of the words as given, without the trimmed first pass. *info is checked before
// anything is opened, so a record the caller still holds is not overwritten.
bool MpPlayer::getFileInfoAndThumbnail(const QString& input, avMediainputfile** info,
                                       AVFileThumbnail** thumbnail) {
    if (!info || *info)
        return false;
    return guarded([&] {
        return infoFromWords(fnopt_SplitInputString(input.toUtf8().toStdString()), info, thumbnail,
                             nullptr);
    });
}

// With a thumbnail wanted, up to two parses run: the trimmed words, then the plain ones if no
// valid picture came. A clip shorter than 3 s, for example, has nothing inside the trimmed window.
// Without a thumbnail only the plain parse runs.
bool MpPlayer::getFileInfoAndThumbnailEx(const QStringList& words, avMediainputfile** info,
                                         AVFileThumbnail** thumbnail) {
    if (!info || *info)
        return false;
    return guarded([&] {
        if (thumbnail) {
            // Most files show a picture soon after 3 s, so a short window is read first.
            const QStringList trimmed = mpinfo::trimmedForThumbnail(words);
            const bool ok =
                infoFromWords(wordsOf(trimmed), info, thumbnail, "File parsed, to get thunmb");
            if (ok && *thumbnail && (*thumbnail)->valid)
                return true;
            // The very same words that did not open (a source that never answered) would
            // only keep the caller waiting as long again.
            if (!ok && trimmed == words)
                return false;
        }
        Log(kTag, kInfo, "Need a second parse");
        // The first pass may have filled *info without getting a picture, and the shared body
        // refuses a record that is already set.
        mpinfo::releaseFileInfo(*info);
        *info = nullptr;
        return infoFromWords(wordsOf(words), info, thumbnail, nullptr);
    });
}
