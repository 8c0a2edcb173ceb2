#pragma once

// A cached bicubic scaler with its target image: the context and the image are made
// anew only when the source or the target changes.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>

struct SwsContext;

class ScalerBlock {
public:
    explicit ScalerBlock(AVPixelFormat target) : format_(target) {}
    ~ScalerBlock();
    ScalerBlock(const ScalerBlock&) = delete;
    ScalerBlock& operator=(const ScalerBlock&) = delete;

    // Scales the frame to width by height; false (nothing written) when the scaler or the
    // image cannot be made.
    bool scale(const AVFrame* frame, int width, int height);
    void release();

    uint8_t* const* data() const { return data_; }
    const int* lineSize() const { return lineSize_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool ensure(const AVFrame* frame, int width, int height);

    SwsContext* context_ = nullptr;
    AVPixelFormat format_;
    int width_ = 0;
    int height_ = 0;
    uint8_t* data_[4] = {nullptr, nullptr, nullptr, nullptr};
    int lineSize_[4] = {0, 0, 0, 0};
};
