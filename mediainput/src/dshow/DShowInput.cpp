/*
 * Reads media through a plug-in library that is loaded at run time and called through a table of
 * function pointers. Opening an input loads the library, lets the plug-in open the path and builds
 * a DShowStream for each plug-in stream that can be used. Data then moves one sample at a time:
 * pushPacket fetches a sample and offers it to the streams in turn, and the one that accepts it
 * copies it into a frame and pushes that into its editor. Finished frames are taken back out of
 * the editor, so a stream without one yields no output. The plug-in counts in 100 ns units, the
 * engine in microseconds.
 */
#include "DShowInput.h"

#include "FfHandles.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "StreamEditor.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

namespace {

const char* const kTagInput = mitag::kDShow;
const char* const kTagStream = mitag::kInput;
using ff::kMicros;

// Guards g_pluginFolder, which inputs read while another thread may be setting it.
std::mutex g_folderLock;
std::string g_pluginFolder; // empty: the engine library's folder

using ff::FramePtr;

// 100 ns units from microseconds, saturated.
int64_t toUnits(int64_t microseconds) {
    // INT64_MAX / 10 is 922337203685477580. One more, times ten, would overflow, which is
    // undefined for signed integers, so the limits are tested before multiplying.
    if (microseconds > INT64_MAX / 10)
        return INT64_MAX;
    if (microseconds < INT64_MIN / 10)
        return INT64_MIN;
    return microseconds * 10;
}

// These are packed formats, with all channels interleaved in plane 0; audioFrameFrom depends on
// that when it copies a single block. Other depths, such as 24 bits, give AV_SAMPLE_FMT_NONE,
// which is negative, and callers test for that.
int sampleFormatForBits(int bits) {
    switch (bits) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        miLog(kTagStream, MI_LOG_ERROR, "wBitsPerSample not handled: %d", bits);
        return AV_SAMPLE_FMT_NONE;
    }
}

uint64_t layoutForChannels(int channels) {
    switch (channels) {
    case 1:
        return AV_CH_LAYOUT_MONO;
    case 2:
        return AV_CH_LAYOUT_STEREO;
    case 3:
        return AV_CH_LAYOUT_2POINT1;
    case 4:
        return AV_CH_LAYOUT_4POINT0;
    default:
        break;
    }
    miLog(kTagStream, MI_LOG_ERROR, "A new layout found: %d", channels);
    // A one-channel layout over more channels would make frames whose buffers are too
    // small for their data; FFmpeg's default layout keeps the count right.
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels > 0 ? channels : 1);
    // Only a layout in native order has a mask. Six channels give the mask of a 5.1 layout; a
    // count without a standard layout gives 0 and ends as mono, which audioFrameFrom then refuses
    // because the channel counts differ.
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask ? mask : AV_CH_LAYOUT_MONO;
}

int pixFmtForSubtype(int subtype) {
    switch (subtype) {
    case DS_SUBTYPE_YUV420P:
        return AV_PIX_FMT_YUV420P;
    case DS_SUBTYPE_YUYV422:
        return AV_PIX_FMT_YUYV422;
    case DS_SUBTYPE_BGR24:
        return AV_PIX_FMT_BGR24;
    case DS_SUBTYPE_NV12:
        return AV_PIX_FMT_NV12;
    default:
        return -1;
    }
}

// The format block comes as a bare pointer without a length, so the kind alone decides how many
// bytes takeFormat copies. A kind handled there needs its size here as well, since 0 makes
// takeFormat return early.
size_t blockSizeForKind(int kind) {
    switch (kind) {
    case DS_KIND_DV_INFO:
        return sizeof(DsDvInfo);
    case DS_KIND_MPEG1_VIDEO:
        return sizeof(DsMpeg1VideoInfo);
    case DS_KIND_MPEG2_VIDEO:
        return sizeof(DsMpeg2VideoInfo);
    case DS_KIND_VIDEO_INFO:
        return sizeof(DsVideoInfoHeader);
    case DS_KIND_VIDEO_INFO2:
        return sizeof(DsVideoInfoHeader2);
    case DS_KIND_WAVE:
        return sizeof(DsWaveFormatEx);
    default:
        return 0;
    }
}

// Keeps an oversized rate at the limit of int, where a plain cast could turn it negative.
int clampToInt(int64_t v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The folder of the file this code was linked into: the engine library, or the
// program itself when the engine is linked statically.
std::string ownFolder() {
    // dladdr looks up the file that contains this function's own address. A name without a slash
    // tells nothing about the folder, so the link to the running program in /proc is read instead.
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname &&
        std::strchr(info.dli_fname, '/'))
        file = info.dli_fname;
    else {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        if (n <= 0)
            return std::string();
        // readlink writes no terminating zero, so the length it returned has to set the end of the
        // string.
        file.assign(buf, static_cast<size_t>(n));
    }
    // Follows symbolic links, so the plug-in is looked for beside the real file and not beside a
    // link to it. If that fails, the name found above is kept. The buffer comes from malloc, hence
    // the free.
    if (char* real = realpath(file.c_str(), nullptr)) {
        file = real;
        free(real);
    }
    const size_t slash = file.rfind('/');
    // A relative name would resolve against the current folder: never load from there.
    if (slash == std::string::npos || file[0] != '/')
        return std::string();
    // A file directly under the root keeps the slash: "/engine.so" gives "/", while
    // "/opt/mi/engine.so" gives "/opt/mi".
    return file.substr(0, slash == 0 ? 1 : slash);
}

// Checks once every operation that the code below calls, so those calls test only plugin_ and not
// the single pointers. An operation newly used below has to join this list.
bool opsComplete(const DShowPluginOps* ops) {
    return ops && ops->open && ops->streamCount && ops->streamInfo && ops->defaultStreams &&
           ops->videoSubtype && ops->seekable && ops->duration && ops->stop && ops->run &&
           ops->seek && ops->getSample && ops->releaseSample && ops->destroy;
}

} // namespace

// ---- DShowStream -------------------------------------------------------------------------

DShowStream::DShowStream(DShowInput* owner, int index, int kind)
    : MediaStream(owner, index), kind_(kind) {
    // Every kind but the wave one counts as video. That holds because openStreams turns away kinds
    // outside the known range before it builds a stream.
    mediaType_ = kind == DS_KIND_WAVE ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
}

// A template because the header structures are separate types that merely share these field names.
// The frame time stays in 100 ns units; fillStreamInfo turns it into a rate.
template <typename Header> void DShowStream::readVideoHeader(const Header& vih) {
    width_ = vih.bmiHeader.biWidth;
    height_ = vih.bmiHeader.biHeight;
    sarNum_ = vih.bmiHeader.biXPelsPerMeter;
    sarDen_ = vih.bmiHeader.biYPelsPerMeter;
    bitRate_ = clampToInt(vih.dwBitRate);
    avgTimePerFrame_ = vih.AvgTimePerFrame;
}

// Stores a copy of the block in format_ and decodes from that copy. A null block or a kind without
// a size leaves all fields as they were, and a DV block is stored without being decoded.
void DShowStream::takeFormat(const void* block) {
    const size_t size = blockSizeForKind(kind_);
    if (!block || !size)
        return;
    format_.assign(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    const void* copy = format_.data();
    switch (kind_) {
    case DS_KIND_DV_INFO:
        miLog(kTagStream, MI_LOG_INFO, "Got a file with AVMEDIA_TYPE_VIDEO");
        break;
    case DS_KIND_MPEG1_VIDEO: {
        miLog(kTagStream, MI_LOG_INFO, "Got a file with DS_FORMAT_MPEGVideo");
        // The bytes are copied into a real structure, as they are in the other cases, because
        // reading a byte vector through a cast pointer would break the aliasing rules.
        DsMpeg1VideoInfo info;
        std::memcpy(&info, copy, sizeof(info));
        readVideoHeader(info.hdr);
        break;
    }
    case DS_KIND_MPEG2_VIDEO: {
        miLog(kTagStream, MI_LOG_INFO, "Got a file with DS_FORMAT_MPEG2Video");
        DsMpeg2VideoInfo info;
        std::memcpy(&info, copy, sizeof(info));
        readVideoHeader(info.hdr);
        break;
    }
    case DS_KIND_VIDEO_INFO: {
        DsVideoInfoHeader info;
        std::memcpy(&info, copy, sizeof(info));
        readVideoHeader(info);
        break;
    }
    case DS_KIND_VIDEO_INFO2: {
        miLog(kTagStream, MI_LOG_INFO, "Got a file with DS_FORMAT_VideoInfo2");
        DsVideoInfoHeader2 info;
        std::memcpy(&info, copy, sizeof(info));
        readVideoHeader(info);
        break;
    }
    case DS_KIND_WAVE: {
        DsWaveFormatEx wave;
        std::memcpy(&wave, copy, sizeof(wave));
        formatTag_ = wave.wFormatTag;
        channels_ = wave.nChannels;
        sampleRate_ = clampToInt(wave.nSamplesPerSec);
        avgBytesPerSec_ = clampToInt(wave.nAvgBytesPerSec);
        bitsPerSample_ = wave.wBitsPerSample;
        // For MP3 the depth is worked out from the byte rate: 16000 bytes a second at 44100 Hz is
        // 128000 / 44100 = 2 bits, which is then raised to 8. The 64-bit product cannot overflow,
        // and a sample rate of 0 skips the division and also ends at 8.
        if (formatTag_ == DS_WAVE_FORMAT_MPEGLAYER3) {
            bitsPerSample_ =
                sampleRate_ > 0 ? clampToInt(int64_t(avgBytesPerSec_) * 8 / sampleRate_) : 0;
            if (bitsPerSample_ < 8) {
                miLog(kTagStream, MI_LOG_ERROR, "got a bitsPerSample < 8: %d", bitsPerSample_);
                bitsPerSample_ = 8;
            }
        }
        break;
    }
    default:
        break;
    }
}

void DShowStream::setSubtype(int subtype) {
    // An unsupported subtype is only logged: pixFmt_ keeps its earlier value and the stream is
    // still added.
    const int fmt = pixFmtForSubtype(subtype);
    if (fmt < 0) {
        miLog(kTagStream, MI_LOG_ERROR, "fmt %d not supported yet", subtype);
        return;
    }
    pixFmt_ = fmt;
}

// Returns a frame the caller owns, or null when the format, the size or one of the planes does not
// fit. FramePtr frees a half-filled frame on the early returns.
AVFrame* DShowStream::videoFrameFrom(const DShowSample& sample) {
    int planes = 0;
    switch (pixFmt_) {
    case AV_PIX_FMT_YUV420P:
        planes = 3;
        break;
    case AV_PIX_FMT_NV12:
        planes = 2;
        break;
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_BGR24:
        planes = 1;
        break;
    default:
        miLog(kTagStream, MI_LOG_ERROR, "An un-supported pixel format met");
        return nullptr;
    }
    if (width_ <= 0 || height_ <= 0 || av_image_check_size(width_, height_, 0, nullptr) < 0)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = pixFmt_;
    frame->width = width_;
    frame->height = height_;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // The plug-in reuses its buffers: the frame gets copies it owns. Chroma planes hold
    // height / 2 rows; an odd last row repeats the one above it.
    for (int p = 0; p < planes; ++p) {
        const int rowBytes = av_image_get_linesize(static_cast<AVPixelFormat>(pixFmt_), width_, p);
        // With 5 rows of luma the source has 2 chroma rows and the frame 3, so chroma row 2
        // becomes a copy of row 1. With a single luma row there is no chroma row to repeat, and
        // the check below refuses the sample.
        const int srcRows = p == 0 ? height_ : height_ / 2;
        const int dstRows = p == 0 ? height_ : (height_ + 1) / 2;
        // A stride shorter than a row, or a negative one, is refused, because the copy reads
        // rowBytes from each source row.
        if (!sample.planes[p] || rowBytes <= 0 || sample.strides[p] < rowBytes || srcRows <= 0)
            return nullptr;
        av_image_copy_plane(frame->data[p], frame->linesize[p], sample.planes[p], sample.strides[p],
                            rowBytes, srcRows);
        if (dstRows > srcRows)
            std::memcpy(frame->data[p] + ptrdiff_t(srcRows) * frame->linesize[p],
                        frame->data[p] + ptrdiff_t(srcRows - 1) * frame->linesize[p], rowBytes);
    }
    frame->sample_aspect_ratio = AVRational{0, 1};
    frame->key_frame = 0;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    return frame.release();
}

AVFrame* DShowStream::audioFrameFrom(const DShowSample& sample) {
    const int fmt = sampleFormatForBits(bitsPerSample_);
    const int bytesPerFrame = channels_ * (bitsPerSample_ / 8);
    if (fmt < 0 || channels_ <= 0 || bytesPerFrame <= 0 || !sample.planes[0] ||
        sample.strides[0] <= 0)
        return nullptr;
    // For audio, strides[0] is the byte length of the whole block. 4096 bytes of 16-bit stereo, at
    // 4 bytes per sample of both channels, make 1024 samples; an incomplete one at the end is
    // dropped.
    const int samples = sample.strides[0] / bytesPerFrame;
    if (samples <= 0)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = fmt;
    frame->nb_samples = samples;
    frame->sample_rate = sampleRate_;
    // The channel counts must agree before the copy: the buffer is sized from the layout, while
    // the memcpy below counts bytes from channels_. A layout with fewer channels would let it
    // write past the end.
    if (av_channel_layout_from_mask(&frame->ch_layout, layoutForChannels(channels_)) < 0 ||
        frame->ch_layout.nb_channels != channels_ || av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    std::memcpy(frame->data[0], sample.planes[0], size_t(samples) * bytesPerFrame);
    return frame.release();
}

// True means the editor took the frame, and pushPacket then stops looking. False, for whatever
// reason, lets the next stream be offered the same sample.
bool DShowStream::acceptSample(const DShowSample& sample) {
    const bool video = mediaType_ == AVMEDIA_TYPE_VIDEO;
    if (!used_ || sample.kind != (video ? DS_SAMPLE_VIDEO : DS_SAMPLE_AUDIO))
        return false;
    FramePtr frame(video ? videoFrameFrom(sample) : audioFrameFrom(sample));
    if (!frame)
        return false;
    frame->pts = sample.startTime / 10; // 100 ns units to microseconds
    if (!editor_) {
        miLog(kTagStream, MI_LOG_ERROR, "No stream editor while using DShow Input.");
        return false;
    }
    // The editor takes its own reference.
    return editor_->pushFrame(editorInputName_, frame.get()) == 1;
}

bool DShowStream::open() {
    return true;
}

// Seeking happens for the whole file in DShowInput::seekTo, which does not come through here.
void DShowStream::seekto(int64_t) {
    miLog(kTagStream, MI_LOG_INFO, "seekto Not implemented for dshow yet");
}

bool DShowStream::pushPacket(AVPacket*) {
    miLog(kTagStream, MI_LOG_INFO, "pushPacket Not implemented for dshow yet");
    return false;
}

int DShowStream::parserSplit(AVCodecContext*, const uint8_t*, int) {
    return 0;
}

void DShowStream::flushOutput(bool) {
    miLog(kTagStream, MI_LOG_INFO, "flushOutput Not implemented for dshow yet");
}

// The pump argument has no effect, since a stream cannot fetch data by itself. The input's
// selection loop calls pushPacket until the editor has something ready.
bool DShowStream::hasOutput(bool) {
    return editor_ && editor_->hasOutput();
}

bool DShowStream::getPacket(AVPacket*) {
    miLog(kTagStream, MI_LOG_INFO, "getPacket Not implemented for dshow yet");
    return false;
}

// Returns true even when no frame was ready, so the caller has to test *frame as well. A frame
// handed out belongs to the caller.
bool DShowStream::takeEditedFrame(AVFrame** frame) {
    *frame = editor_ ? editor_->takeOutput() : nullptr;
    if (*frame) {
        // An unset timestamp must stay as it is: adding the offset to AV_NOPTS_VALUE would make it
        // look like a real time.
        if ((*frame)->pts != AV_NOPTS_VALUE)
            (*frame)->pts += timeOffset_;
        if (mediaType_ == AVMEDIA_TYPE_VIDEO)
            updateGeometry((*frame)->width, (*frame)->height, (*frame)->format);
    }
    return true;
}

bool DShowStream::getVideoFrame(AVFrame** frame) {
    if (mediaType_ != AVMEDIA_TYPE_VIDEO)
        return false;
    return takeEditedFrame(frame);
}

bool DShowStream::getAudioFrame(AVFrame** frame) {
    if (mediaType_ != AVMEDIA_TYPE_AUDIO)
        return false;
    return takeEditedFrame(frame);
}

bool DShowStream::getSubtitle(AVSubtitle*) {
    miLog(kTagStream, MI_LOG_INFO, "getSubtitle Not implemented for dshow yet");
    return false;
}

AVRational DShowStream::getTimebase() {
    miLog(kTagStream, MI_LOG_INFO, "getTimebase Not implemented for dshow yet");
    return AVRational{1, 1};
}

void DShowStream::getSrcProp(SRC_ST_PROP* prop) {
    // Clears the whole union first, so whatever is not set below reads as zero or null. prop
    // itself must not be null. The time base is microseconds because acceptSample stamps the
    // frames that way.
    std::memset(prop, 0, sizeof(*prop));
    if (mediaType_ == AVMEDIA_TYPE_AUDIO) {
        prop->audio.timeBaseNum = kMicros.num;
        prop->audio.timeBaseDen = kMicros.den;
        prop->audio.sampleRate = sampleRate_;
        const int fmt = sampleFormatForBits(bitsPerSample_);
        prop->audio.sampleFmtName =
            fmt < 0 ? nullptr : av_get_sample_fmt_name(static_cast<AVSampleFormat>(fmt));
        prop->audio.channelLayout = layoutForChannels(channels_);
        return;
    }
    prop->video.width = width_;
    prop->video.height = height_;
    prop->video.pixFmt = pixFmt_;
    prop->video.timeBaseNum = kMicros.num;
    prop->video.timeBaseDen = kMicros.den;
    prop->video.sarNum = 1;
    prop->video.sarDen = 1;
    prop->video.swsFlags = 0;
}

void DShowStream::fillStreamInfo(avMediaInputStream* info) {
    // The stream pointer belongs to the caller and has to survive the memset, so it must already
    // hold a defined value on entry.
    MediaStream* back = info->stream;
    std::memset(info, 0, sizeof(*info));
    info->stream = back;
    info->mediaType = mediaType_;
    info->index = index_;
    info->streamId = index_;
    info->hasDecoder = 1;
    info->bitRate = bitRate_;
    if (kind_ == DS_KIND_DV_INFO)
        miLog(kTagStream, MI_LOG_INFO, "DS_FORMAT_DvInfo not implemented yet");
    if (mediaType_ == AVMEDIA_TYPE_AUDIO) {
        info->timeBase = AVRational{1, 1};
        info->pixFmt = -1;
        info->channels = channels_;
        info->channelLayout = layoutForChannels(channels_);
        AVChannelLayout layout{};
        av_channel_layout_from_mask(&layout, info->channelLayout);
        av_channel_layout_describe(&layout, info->channelLayoutText,
                                   sizeof(info->channelLayoutText));
        av_channel_layout_uninit(&layout);
        info->sampleRate = sampleRate_;
        info->frameSize = avgBytesPerSec_;
        info->startTime = AV_NOPTS_VALUE;
        info->sampleFmt = sampleFormatForBits(bitsPerSample_);
        // Serves as a yes or no here: 1 when the format, rate, channels and layout are all known,
        // otherwise 0.
        info->probeFrameCount = info->sampleFmt >= 0 && info->sampleRate > 0 &&
                                info->channels > 0 && info->channelLayout != 0;
        return;
    }
    info->timeBase = kMicros;
    // A frame time of 400000 units gives 10000000/400000, which is 25 frames a second. AVRational
    // holds ints, so a longer time than INT_MAX is treated as unknown, like zero or a negative
    // one, and reported as 0/1.
    if (avgTimePerFrame_ > 0 && avgTimePerFrame_ <= INT_MAX)
        info->avgFrameRate = AVRational{10000000, static_cast<int>(avgTimePerFrame_)};
    else
        info->avgFrameRate = AVRational{0, 1};
    // The plug-in knows no other rate than the average one.
    info->realFrameRate = info->avgFrameRate;
    info->width = width_;
    info->height = height_;
    // The editor's picture size replaces the source's, but only once both sides are positive;
    // until then the source size stands.
    if (editor_) {
        int w = 0, h = 0;
        editor_->getVideoSize(&w, &h);
        if (w > 0 && h > 0) {
            info->width = w;
            info->height = h;
        }
    }
    info->pixFmt = pixFmt_;
    info->sampleAspectRatio = AVRational{sarNum_, sarDen_};
    info->sampleFmt = -1;
    info->probeFrameCount = info->width > 0 && info->pixFmt >= 0 && info->bitRate > 0 &&
                            info->realFrameRate.den > 0 && info->realFrameRate.num > 0;
}

int DShowStream::copyStreamParams(AVFormatContext*, AVStream*, int) {
    miLog(kTagStream, MI_LOG_INFO, "copyStreamParams Not implemented for dshow yet");
    return 0;
}

// ---- DShowInput --------------------------------------------------------------------------

const char* const DShowInput::kLibraryName = "libGraphsource.so";

// Affects inputs that have not opened the library yet; one that has keeps it. An empty string goes
// back to the engine's own folder, and a relative folder is refused in loadPlugin.
void DShowInput::setPluginFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_pluginFolder = folder;
}

std::string DShowInput::pluginFolder() {
    {
        // The inner block releases the lock before ownFolder runs, so the file system is not
        // queried while other threads wait.
        std::lock_guard<std::mutex> lock(g_folderLock);
        if (!g_pluginFolder.empty())
            return g_pluginFolder;
    }
    return ownFolder();
}

DShowInput::DShowInput() = default;

DShowInput::~DShowInput() {
    // The base class table holds plain pointers to the streams in owned_. With the count at 0,
    // streamAt returns null for them once they are freed.
    streamCount_ = 0;
    owned_.clear();
    // The object's code lives in the library: it goes first.
    if (plugin_)
        plugin_->ops->destroy(plugin_);
    plugin_ = nullptr;
    if (library_)
        dlclose(library_);
}

// Can be called repeatedly: a loaded object is reused, and after a failed attempt a library that
// did open is kept, so only the factory is tried again. plugin_ is set only for an object with a
// complete table.
bool DShowInput::loadPlugin() {
    if (plugin_)
        return true;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the plug-in's symbols from being used by libraries loaded afterwards.
    if (!library_) {
        const std::string folder = pluginFolder();
        // Only an absolute folder: a bare name would search the loader's paths.
        if (!folder.empty() && folder[0] == '/')
            library_ = dlopen((folder + "/" + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    DShowPluginFactory factory = nullptr;
    if (library_)
        factory = reinterpret_cast<DShowPluginFactory>(dlsym(library_, DSHOW_PLUGIN_FACTORY));
    if (factory) {
        DShowPluginObject* object = nullptr;
        factory(&object);
        // An object with an incomplete table is given back at once if it can at least be
        // destroyed, and plugin_ stays null.
        if (object && opsComplete(object->ops))
            plugin_ = object;
        else if (object && object->ops && object->ops->destroy)
            object->ops->destroy(object);
    }
    if (!plugin_) {
        miLog(kTagInput, MI_LOG_ERROR, "Can not load dshow plugin");
        return false;
    }
    return true;
}

bool DShowInput::open(const char* path, FnInputParams* options) {
    if (!path || !loadPlugin())
        return false;
    const DShowPluginOps* ops = plugin_->ops;
    // The plug-in must have the path open before openStreams asks it for streams. When this fails,
    // the plug-in stays loaded until the input is destroyed.
    if (!ops->open(plugin_, path)) {
        miLog(kTagInput, MI_LOG_ERROR, "Failed to open the file in DShow Plugin");
        return false;
    }
    return openStreams(options);
}

bool DShowInput::openStreams(FnInputParams* options) {
    const DShowPluginOps* ops = plugin_->ops;
    const int n = ops->streamCount(plugin_);
    if (n < 1) {
        miLog(kTagInput, MI_LOG_ERROR, "Can not get stream count using dshow plugin");
        return false;
    }
    int videoPos = -1, audioPos = -1;
    // A position still at -1 afterwards means that there is no stream of that type to use, and the
    // loop then skips every stream of it.
    if (ops->defaultStreams(plugin_, &videoPos, &audioPos) != 0) {
        miLog(kTagInput, MI_LOG_ERROR, "Can not open file with dshow plugin");
        return false;
    }
    // A stream that cannot be used is skipped without failing the open, so fewer streams than n
    // may result. Each keeps its plug-in position as its index: if position 0 is skipped, the
    // stream with index 1 lands in slot 0 of the table.
    for (int i = 0; i < n && i < kMaxStreams; ++i) {
        int kind = 0;
        void* block = nullptr;
        if (ops->streamInfo(plugin_, i, &kind, &block) == 0) {
            if (kind < DS_KIND_DV_INFO || kind > DS_KIND_WAVE) {
                miLog(kTagInput, MI_LOG_ERROR, "Got an invalid stream type");
            } else if (kind != DS_KIND_WAVE && videoPos == -1) {
                miLog(kTagInput, MI_LOG_ERROR, "Can not open video stream using DSHOW");
            } else if (kind == DS_KIND_WAVE && audioPos == -1) {
                miLog(kTagInput, MI_LOG_ERROR, "Can not open audio stream using DSHOW");
            } else {
                auto st = std::make_unique<DShowStream>(this, i, kind);
                st->takeFormat(block);
                if (kind != DS_KIND_WAVE) {
                    int subtype = 0, unused1 = 0, unused2 = 0;
                    ops->videoSubtype(plugin_, &subtype, &unused1, &unused2);
                    st->setSubtype(subtype);
                }
                // The table gets the plain pointer and owned_ the ownership; moving the unique_ptr
                // leaves the object's address unchanged. A stream the table refuses is freed at
                // the end of this block.
                if (addStream(st.get()) >= 0) {
                    st->setEditConf(editConf_);
                    owned_.push_back(std::move(st));
                }
            }
        }
        if (options && options->startTime > 0) {
            // Multiplied as a double because the product may not fit 64 bits. 9.2e18 lies just
            // below INT64_MAX, so the cast stays in range; a start of 5000000 microseconds becomes
            // 50000000 units.
            const double units = static_cast<double>(options->startTime) * 10.0;
            const int64_t target = units >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(units);
            if (ops->seek(plugin_, target) == -1)
                return false;
        }
    }
    return true;
}

void DShowInput::stop() {
    if (plugin_)
        plugin_->ops->stop(plugin_);
}

// The plug-in's run reports success as 0, unlike its open, where a non-zero answer means success.
bool DShowInput::start() {
    return plugin_ && plugin_->ops->run(plugin_) == 0;
}

bool DShowInput::seekable() {
    return plugin_ && plugin_->ops->seekable(plugin_) != 0;
}

// Asks the plug-in on each call and does not use the base class's duration_. Without a plug-in the
// answer is 0.
int64_t DShowInput::duration() {
    // Microseconds from 100 ns units.
    return plugin_ ? plugin_->ops->duration(plugin_) / 10 : 0;
}

// Takes the place of the base version: the plug-in moves the whole file at once, so the streams
// are not told one by one and the stream argument is ignored.
bool DShowInput::seekTo(int64_t microseconds, int) {
    return plugin_ && plugin_->ops->seek(plugin_, toUnits(microseconds)) == 0;
}

// Returning 0 with the packet left empty sends the base class on to pushPacket, where the real
// data is fetched. An error here would end the push before that. As the packet never gets data, it
// is not held back and this runs again for each push.
int DShowInput::getPacket(AVPacket*) {
    miLog(kTagInput, MI_LOG_INFO, "getPacket Not implemented for dshow yet, return a fake one");
    return 0;
}

int DShowInput::pushPacket(AVPacket*) {
    miLog(kTagInput, MI_LOG_INFO,
          "pushPacket Not implemented for dshow yet and pkt will be ignored");
    DShowSample* sample = nullptr;
    if (plugin_)
        plugin_->ops->getSample(plugin_, &sample);
    // No sample is taken as the end of the file. The -1 differs from AVERROR_EOF, so
    // nextOutputStream only stops waiting for the current stream and still picks among those with
    // output ready.
    if (!sample) {
        for (auto& st : owned_)
            st->setEnded(true);
        eof_ = true;
        return -1;
    }
    // The first stream that accepts wins. A sample nobody takes is dropped, and the result is
    // still 0, so the caller goes on to the next one.
    for (auto& st : owned_)
        if (st->acceptSample(*sample))
            break;
    // Released only after the streams are done with it, because they copy from the plug-in's
    // buffers while accepting.
    plugin_->ops->releaseSample(plugin_, &sample);
    return 0;
}

void DShowInput::pairStreams(int, int) {}

void DShowInput::fillFileInfo(avMediainputfile* info) {
    if (!info)
        return;
    // Only the fields set here are written; everything else in the record keeps the caller's
    // values.
    info->metadata = nullptr;
    info->programs = nullptr;
    info->programCount = 0;
    info->chapters = nullptr;
    info->chapterCount = 0;
    info->duration = plugin_ ? static_cast<double>(plugin_->ops->duration(plugin_) / 10000000) : 0;
}

int DShowInput::getSpecInfo(int, int) {
    miLog(kTagInput, MI_LOG_INFO, "getSpecInfo Not implemented for dshow yet");
    return 0;
}

// The caller owns the new input. The plug-in library is not touched until open is called.
MediaInputBase* createDShowInput() {
    return new DShowInput();
}
