/*
 * Offers stereo video built in one of two ways, chosen in onParsed from the indexes that the
 * option handlers stored. With both a left and a right index, a Gen3DStream takes the left
 * stream's place, queues decoded frames of both views and merges them in pairs. With only a left
 * index, an EditChainStream takes that place, and start gives it the editor that does the
 * conversion. The options must therefore be parsed before onParsed runs, and onParsed before
 * start.
 */
#include "Gen3DInput.h"

#include "MediaInputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"

#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Layouts the converter can split and merge; others would give no picture at all.
bool layoutsWork(int inputLayout, int outputLayout) {
    switch (inputLayout) {
    case STEREO_IN_2D:
    case STEREO_IN_SBS:
    case STEREO_IN_SBS_HALF:
    case STEREO_IN_TB:
    case STEREO_IN_TB_HALF:
    case STEREO_IN_SBS_ALT1:
    case STEREO_IN_SBS_ALT2:
        break;
    default:
        return false;
    }
    // The 2x2 size is only a probe: the computed size is thrown away, and just the verdict on the
    // output layout counts.
    int w = 0, h = 0;
    return Stereo3DConverter::mergedSize(outputLayout, 2, 2, &w, &h);
}

} // namespace

Gen3DStream::Gen3DStream(MediaStream* left, MediaStream* right) : right_(right) {
    inner_ = left;
    ownGeometry_ = true;
}

Gen3DStream::~Gen3DStream() {
    dropQueues();
}

void Gen3DStream::dropQueues() {
    leftQueue_.clear();
    rightQueue_.clear();
}

void Gen3DStream::initStereoConverter(const AVVideo3D& video3D) {
    // Must run before the first merge: without a converter getVideoFrame fails for each pair. The
    // copy is kept because the merged size and the eye order are read from it later.
    video3D_ = video3D;
    converter_ = std::make_unique<Stereo3DConverter>();
    converter_->configure(video3D_.inputLayout, video3D_.outputLayout, video3D_.depthPercent,
                          video3D_.swapEyes);
}

bool Gen3DStream::open() {
    if (!inner_ || !inner_->open() || !right_)
        return false;
    setPixFmt(inner_->pixFmt());
    return right_->open();
}

void Gen3DStream::close() {
    dropQueues();
    BaseStreamProxy::close();
    if (right_)
        right_->close();
}

bool Gen3DStream::hasOutput(bool pump) {
    // A waiting pair is used up before anything more is decoded.
    if (!leftQueue_.empty() && !rightQueue_.empty())
        return true;
    // Takes at most one frame per call from a view; a failed or empty read adds nothing to the
    // queue.
    auto take = [pump](MediaStream* st, ff::FrameQueue& queue) {
        if (!st || !st->hasOutput(pump))
            return;
        AVFrame* f = nullptr;
        const bool got = st->getVideoFrame(&f);
        ff::FramePtr frame(f);
        if (got && frame)
            queue.push_back(std::move(frame));
    };
    // Both views are drained as they decode, so a view whose packets come later in the
    // file never waits behind the other's full queue.
    take(inner_, leftQueue_);
    take(right_, rightQueue_);
    // Frames pair by their order, not by their pts. With three left frames queued and no right one
    // this is false; once a right frame arrives it pairs with the oldest left one, and two left
    // frames stay queued.
    return !leftQueue_.empty() && !rightQueue_.empty();
}

bool Gen3DStream::getVideoFrame(AVFrame** frame) {
    if (!frame)
        return false;
    *frame = nullptr;
    // Decodes by itself when no pair waits, so it also works without a hasOutput call before it.
    if (!hasOutput(true))
        return false;
    // The pair leaves the queues before the merge, so a failed merge uses it up and the next call
    // goes on with the following pair.
    ff::FramePtr leftFrame = std::move(leftQueue_.front());
    ff::FramePtr rightFrame = std::move(rightQueue_.front());
    leftQueue_.pop_front();
    rightQueue_.pop_front();
    // The merged picture keeps the timing of the left view's frame.
    const AVFrame* timing = leftFrame.get();
    AVFrame* left = leftFrame.get();
    AVFrame* right = rightFrame.get();
    // Only the image pointers trade places; timing still points at the left view's frame.
    if (video3D_.swapEyes != 0)
        std::swap(left, right);

    // merge gets a single width and height for both views, those of the left one.
    int w = timing->width, h = timing->height, ow = 0, oh = 0;
    ff::FramePtr outFrame(av_frame_alloc());
    AVFrame* out = outFrame.get();
    bool ok =
        out && converter_ && Stereo3DConverter::mergedSize(video3D_.outputLayout, w, h, &ow, &oh);
    if (ok) {
        // av_frame_get_buffer sizes the planes from these three fields, so they are set before it.
        out->width = ow;
        out->height = oh;
        out->format = AV_PIX_FMT_YUV420P;
        ok = av_frame_get_buffer(out, 0) >= 0 && av_frame_copy_props(out, timing) >= 0 &&
             converter_->merge(stereoImageOf(left), stereoImageOf(right), w, h, stereoImageOf(out));
    }
    if (!ok) {
        miLog(mitag::kInput, MI_LOG_ERROR, "Can not merge image");
        return false;
    }
    updateGeometry(out->width, out->height, out->format);
    *frame = outFrame.release();
    return true;
}

void Gen3DStream::fillStreamInfo(avMediaInputStream* info) {
    if (!info || !inner_)
        return;
    inner_->fillStreamInfo(info);
    // Only the double layouts grow the picture: 1920x1080 views give 3840x1080 side by side or
    // 1920x2160 top and bottom. Other layouts keep the inner stream's size.
    if (video3D_.outputLayout == STEREO_OUT_SBS_DOUBLE)
        info->width *= 2;
    else if (video3D_.outputLayout == STEREO_OUT_TB_DOUBLE)
        info->height *= 2;
    // Matches the format getVideoFrame allocates, whatever the views decode to.
    info->pixFmt = AV_PIX_FMT_YUV420P;
}

void Gen3DStream::seekto(int64_t microseconds) {
    dropQueues();
    BaseStreamProxy::seekto(microseconds);
}

void Gen3DStream::flushOutput(bool decode) {
    // While the decoders are being drained the queued frames stay, as their partners may still
    // come out.
    if (!decode)
        dropQueues();
    BaseStreamProxy::flushOutput(decode);
}

Gen3DInput::Gen3DInput() {
    // Four integers: input layout, output layout, depth percent, eye swap. The fields are written
    // only after both checks, so a refused value leaves the earlier settings whole.
    registerKey("3d", [this](const std::string& value) {
        std::vector<int> v;
        if (!splitIntsExactly(value, 4, &v)) {
            miLog(mitag::kGen3D, MI_LOG_ERROR, "Can not parse 2to3d option");
            return;
        }
        if (!layoutsWork(v[0], v[1])) {
            miLog(mitag::kGen3D, MI_LOG_ERROR, "Unknown 3d layouts %d:%d", v[0], v[1]);
            return;
        }
        video3D_.inputLayout = v[0];
        video3D_.outputLayout = v[1];
        video3D_.depthPercent = v[2];
        video3D_.swapEyes = v[3];
    });
    // The indexes count the streams of the inner input, left first.
    registerKey("lrst", [this](const std::string& value) {
        std::vector<int> v;
        if (!splitIntsExactly(value, 2, &v)) {
            miLog(mitag::kGen3D, MI_LOG_ERROR, "Can not parse left/right stream option");
            return;
        }
        // One stream as both views would pair each frame with the next one of itself.
        if (v[0] == v[1]) {
            miLog(mitag::kGen3D, MI_LOG_ERROR, "The left and right streams are both %d", v[0]);
            return;
        }
        leftIndex_ = v[0];
        rightIndex_ = v[1];
    });
    // Shares leftIndex_ with "lrst". Given alone it leaves rightIndex_ at -1, and that is what
    // selects the editor instead of the pair.
    registerKey("vst", [this](const std::string& value) {
        std::vector<int> v;
        if (!splitIntsExactly(value, 1, &v))
            miLog(mitag::kGen3D, MI_LOG_ERROR, "Can not parse 2d video stream option");
        else
            leftIndex_ = v[0];
    });
}

Gen3DInput::~Gen3DInput() = default;

void Gen3DInput::onParsed() {
    // The input is selected and the table built first, since the lookups below go through them.
    selectInput(0);
    rebuildStreamTable();
    if (leftIndex_ >= 0 && rightIndex_ >= 0 && current_) {
        MediaStream* left = current_->streamAt(leftIndex_);
        MediaStream* right = current_->streamAt(rightIndex_);
        // Audio as a view would never pair: the other view's frames would pile up unread.
        if (!left || !right || left->mediaType() != AVMEDIA_TYPE_VIDEO ||
            right->mediaType() != AVMEDIA_TYPE_VIDEO) {
            miLog(mitag::kGen3D, MI_LOG_ERROR, "Can not get the right and left stream");
            // There is no fallback to the 2D conversion: the streams stay listed as they were.
            return;
        }
        // The pair reads the right view itself, so that stream has to count as used even if no one
        // else asks for it.
        right->setUsed(true);
        pair_ = std::make_unique<Gen3DStream>(left, right);
        pair_->initStereoConverter(video3D_);
        // leftIndex_ counts the inner input's streams, while replaceStream wants the position in
        // this input's own table.
        const int position = findListedStream(leftIndex_);
        if (position == -1)
            miLog(mitag::kGen3DInput, MI_LOG_ERROR, "Can not find the mapped index of left stream");
        else
            replaceStream(position, pair_.get());
        return;
    }
    MediaStream* st = streamAt(leftIndex_);
    // Without a video stream there, chain_ stays empty and start builds no editor.
    if (!st || st->mediaType() != AVMEDIA_TYPE_VIDEO)
        return;
    chain_ = std::make_unique<EditChainStream>(st);
    chain_->setLabel("2to3d:" + std::to_string(leftIndex_));
    replaceStream(leftIndex_, chain_.get());
    // Filled in now because start passes this very record to the editor's init.
    EditConf* conf = chain_->editConf();
    conf->stereoOn = true;
    conf->video3D = video3D_;
}

bool Gen3DInput::start() {
    if (!BaseInputProxy::start())
        return false;
    // Built once: the chain keeps the first editor it was given.
    if (chain_ && rightIndex_ < 0 && current_ && !editor_) {
        editor_ = std::make_unique<StreamEditor>();
        // Attached before init, which is given the chain as its input.
        chain_->addEditor(editor_.get(), "i0");
        // The graph text is empty; the stereo settings reach the editor through the chain's
        // EditConf.
        if (editor_->init("", {"i0"}, {chain_.get()}, {chain_->editConf()}) != 0) {
            miLog(mitag::kInput, MI_LOG_ERROR, "Can not add a input for left stream");
            return false;
        }
    }
    return true;
}
