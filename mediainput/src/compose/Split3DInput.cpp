/*
 * Wraps the base and the dependent video stream of the inner input in two linked proxies, of which
 * only the left one pulls decoded pictures. Its hasOutput() fills its own queue and, with two
 * outputs, the right one's too; getVideoFrame() just pops what is queued. Parsing finds the two
 * streams and puts the proxies in their table positions. Starting opens left before right, sets up
 * the stereo editor on the base stream, pairs the two streams and then starts the proxied input.
 * Without both views no proxy is made and the input behaves as a plain proxy.
 */
#include "Split3DInput.h"

#include "MediaInputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// The dependent view of an MVC source as the FFmpeg input reports it; outside the codec
// enum of a stock build, so it is compared as a number.
constexpr int kDependentViewCodec = 0x57415834;

} // namespace

Split3DStream::Split3DStream(MediaStream* inner, bool isRightView) : right_(isRightView) {
    inner_ = inner;
}

Split3DStream::~Split3DStream() {
    dropQueue();
}

void Split3DStream::dropQueue() {
    queue_.clear();
}

// The left view must be open before the right one, and the companions must be linked: the right
// view copies the pixel format of the base stream's decoder, which is not known earlier. Once it
// has succeeded, further calls do nothing.
bool Split3DStream::open() {
    if (opened_)
        return true;
    // The demuxed stream under the proxies; only a file stream's decoder can be driven.
    MediaStream* file = innermostStream(inner_);
    if (!file || !file->isFileStream()) {
        miLog(mitag::kSplit3DStream, MI_LOG_ERROR, "Can not cast to ffmediastrem");
        return false;
    }
    if (right_) {
        file->open();
        MediaStream* base = companion_ ? innermostStream(companion_->inner_) : nullptr;
        int format = -1;
        if (base && base->decoderPixelFormat(&format))
            file->setPixFmt(format);
    } else {
        // The decoder is looked up by name because the base stream's codec id is plain H.264,
        // which does not by itself ask for both views.
        const AVCodec* decoder = avcodec_find_decoder_by_name("h264_mvc");
        if (!decoder) {
            miLog(mitag::kInput, MI_LOG_ERROR, "can not find the h264_mvc decoder");
            return false;
        }
        if (!file->openWithDecoder(decoder))
            return false;
        file->getSrcProp(&srcProp_);
    }
    opened_ = true;
    return true;
}

void Split3DStream::queueFrame(AVFrame* frame) {
    if (!frame)
        return;
    // Ownership is taken before the size check, so a frame that finds the queue full is freed on
    // return. The newest frame is the one lost, not the oldest.
    ff::FramePtr owned(frame);
    if (queue_.size() < kMaxQueued)
        queue_.push_back(std::move(owned));
}

// Decoded pictures are pulled only when the queue is empty. With two outputs each pull also adds
// one picture to the right view, whether or not anyone reads it there: after 101 pulls with the
// right view unread, it holds pictures 1 to 100 and the last is released.
bool Split3DStream::hasOutput(bool pump) {
    if (!queue_.empty())
        return true;
    // The base stream decodes both views; the right one only receives.
    if (right_ || !inner_ || !inner_->hasOutput(pump))
        return false;
    // One view, or both when they go to two outputs; a frame that is not queued is freed.
    auto take = [this]() {
        AVFrame* raw = nullptr;
        const bool got = inner_->getVideoFrame(&raw);
        // Wrapped before the result is looked at, so a frame left behind by a failed call is freed
        // too.
        ff::FramePtr frame(raw);
        return got ? std::move(frame) : ff::FramePtr();
    };
    ff::FramePtr first = take();
    if (!first)
        return false;
    // Read after the picture was taken, so it is the inner stream's next position and not the time
    // of the picture just queued. The right view gets the same value below.
    lastTimestamp_ = inner_->nextTimestamp();
    queueFrame(first.release());
    if (outputLayout_ == STEREO_OUT_TWO_OUTPUTS && companion_) {
        ff::FramePtr second = take();
        if (!second)
            return false;
        companion_->queueFrame(second.release());
        companion_->lastTimestamp_ = lastTimestamp_;
    }
    return true;
}

bool Split3DStream::getVideoFrame(AVFrame** frame) {
    if (!frame)
        return false;
    *frame = nullptr;
    if (queue_.empty())
        return false;
    *frame = queue_.front().release();
    queue_.pop_front();
    return true;
}

int64_t Split3DStream::nextTimestamp() {
    return lastTimestamp_;
}

void Split3DStream::getSrcProp(SRC_ST_PROP* prop) {
    getOutProp(prop);
}

void Split3DStream::getOutProp(SRC_ST_PROP* prop) {
    if (!prop)
        return;
    // The right view has no output of its own unless there are two; then it reports the left
    // view's properties. This cannot recurse, as the left view does not ask its companion.
    if (right_) {
        if (outputLayout_ == STEREO_OUT_TWO_OUTPUTS && companion_) {
            companion_->getOutProp(prop);
            return;
        }
        std::memset(prop, 0, sizeof(*prop));
        miLog(mitag::kSplit3DStream, MI_LOG_ERROR,
              "Should not retrieve the right stream's output prop as it not exist");
        return;
    }
    if (inner_)
        inner_->getOutProp(prop);
    else
        std::memset(prop, 0, sizeof(*prop));
    prop->video.timeBaseDen = 1000000;
    prop->video.timeBaseNum = 1;
    prop->video.pixFmt = AV_PIX_FMT_YUV420P;
}

void Split3DStream::fillStreamInfo(avMediaInputStream* info) {
    if (!info || !inner_)
        return;
    inner_->fillStreamInfo(info);
    // Size, time base and pixel format must match the pictures handed out, so they replace what
    // the inner stream filled in.
    SRC_ST_PROP out;
    getOutProp(&out);
    info->width = out.video.width;
    info->height = out.video.height;
    info->timeBase = AVRational{out.video.timeBaseNum, out.video.timeBaseDen};
    info->pixFmt = out.video.pixFmt;
}

void Split3DStream::seekto(int64_t microseconds) {
    dropQueue();
    BaseStreamProxy::seekto(microseconds);
}

Split3DInput::Split3DInput() {
    // Takes exactly two integers, the output layout and the eye swap: 40 and 1 give outputLayout
    // 40 and swapEyes 1. A value that does not parse leaves the settings as they were.
    registerKey("3d", [this](const std::string& value) {
        std::vector<int> v;
        if (!splitIntsExactly(value, 2, &v)) {
            miLog(mitag::kInput, MI_LOG_ERROR, "Can not parse 3d option");
            return;
        }
        video3D_.inputLayout = STEREO_IN_SBS_ALT1;
        video3D_.outputLayout = v[0];
        video3D_.depthPercent = 0;
        video3D_.swapEyes = v[1];
    });
}

Split3DInput::~Split3DInput() = default;

void Split3DInput::onParsed() {
    selectInput(0);
    rebuildStreamTable();
    if (!current_)
        return;
    const int count = current_->streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = current_->streamAt(i);
        if (!st || st->mediaType() != AVMEDIA_TYPE_VIDEO)
            continue;
        // If several streams match, the last one wins. These indexes count the inner input's
        // streams; findListedStream() turns them into positions of this input's own table, which
        // may lack them.
        if (st->codecId() == AV_CODEC_ID_H264)
            baseIndex_ = i;
        else if (st->codecId() == kDependentViewCodec)
            rightIndex_ = i;
    }
    if (baseIndex_ < 0 || rightIndex_ < 0) {
        baseIndex_ = rightIndex_ = -1;
        return;
    }
    MediaStream* rightInner = current_->streamAt(rightIndex_);
    right_ = std::make_unique<Split3DStream>(rightInner, true);
    right_->setUsed(true);
    int position = findListedStream(rightIndex_);
    if (position >= 0)
        replaceStream(position, right_.get());
    left_ = std::make_unique<Split3DStream>(current_->streamAt(baseIndex_), false);
    position = findListedStream(baseIndex_);
    if (position >= 0)
        replaceStream(position, left_.get());
    // Linked both ways: left queues the second picture on right, and right asks left for its pixel
    // format and output properties. Both are raw pointers to proxies this input owns.
    left_->setCompanion(right_.get());
    right_->setCompanion(left_.get());
    left_->setOutputLayout(video3D_.outputLayout);
    right_->setOutputLayout(video3D_.outputLayout);
}

bool Split3DInput::start() {
    if (!editor_)
        editor_ = std::make_unique<StreamEditor>();
    if (left_ && !left_->open()) {
        miLog(mitag::kSplit3D, MI_LOG_ERROR, "Can not init left stream while starting input");
        return false;
    }
    if (right_ && !right_->open()) {
        miLog(mitag::kSplit3D, MI_LOG_ERROR, "Can not init right stream while starting input");
        return false;
    }
    if (current_ && right_ && left_) {
        current_->streamAt(rightIndex_)->setEditor(editor_.get(), "i0");
        MediaStream* base = current_->streamAt(baseIndex_);
        // The stream's own settings are extended in place. The fallback is a member because the
        // stream keeps the pointer after this call.
        EditConf* conf = base->editConf();
        if (!conf) {
            conf = &baseConf_;
            base->setEditConf(conf);
        }
        conf->stereoOn = true;
        conf->video3D = video3D_;
        base->setEditor(editor_.get(), "i0");
        if (editor_->init("", {"i0"}, {base}, {conf}) != 0) {
            miLog(mitag::kSplit3D, MI_LOG_ERROR, "Can not add inputs for split 3d input");
            return false;
        }
        current_->pairStreams(rightIndex_, baseIndex_);
    }
    return BaseInputProxy::start();
}
