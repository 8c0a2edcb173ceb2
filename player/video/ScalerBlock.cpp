/*
 * Scales frames into one image that the block owns: scale rejects bad sizes, ensure readies the
 * swscale context and the image, then sws_scale fills it.
 */
#include "video/ScalerBlock.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

ScalerBlock::~ScalerBlock() {
    release();
}

void ScalerBlock::release() {
    sws_freeContext(context_);
    context_ = nullptr;
    // The planes share one allocation, so freeing the first pointer frees them all.
    av_freep(&data_[0]);
    for (int i = 0; i < 4; ++i) {
        data_[i] = nullptr;
        lineSize_[i] = 0;
    }
    width_ = height_ = 0;
}

bool ScalerBlock::ensure(const AVFrame* frame, int width, int height) {
    SwsContext* previous = context_;
    // Gives back the old context when nothing changed, or frees it and makes another; on failure
    // context_ becomes null.
    context_ = sws_getCachedContext(context_, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), width, height,
                                    format_, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context_)
        return false;
    if (data_[0] && context_ == previous && width == width_ && height == height_)
        return true;
    // A new image replaces the old one, so pointers taken from data() earlier are dead after this.
    av_freep(&data_[0]);
    if (av_image_alloc(data_, lineSize_, width, height, format_, 16) < 0) {
        data_[0] = nullptr;
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool ScalerBlock::scale(const AVFrame* frame, int width, int height) {
    if (!frame || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0)
        return false;
    if (!ensure(frame, width, height))
        return false;
    sws_scale(context_, frame->data, frame->linesize, 0, frame->height, data_, lineSize_);
    return true;
}
