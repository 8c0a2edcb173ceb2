// Splitting a stereo picture into eye views and merging views into one picture.
#pragma once

#include "FfHandles.h"

#include <cstddef>
#include <cstdint>

struct AVFrame;

// A picture: plane pointers and line sizes (not owned), size and FFmpeg pixel format.
struct StereoImage {
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int linesize[4] = {0, 0, 0, 0};
    int width = 0;
    int height = 0;
    int format = -1;
};

// The frame's planes as a picture (not copied).
StereoImage stereoImageOf(const AVFrame* frame);

// Part of a picture, without copying. False for formats that cannot be cut so.
bool stereoSubImage(const StereoImage& img, int x, int y, int w, int h, StereoImage* out);

class Stereo3DConverter {
public:
    Stereo3DConverter() = default;
    ~Stereo3DConverter();
    Stereo3DConverter(const Stereo3DConverter&) = delete;
    Stereo3DConverter& operator=(const Stereo3DConverter&) = delete;

    // Layouts as in AVVideo3D; the depth is clamped to 0..100 percent.
    void configure(int inputLayout, int outputLayout, int depthPercent, int swapEyes);
    int inputLayout() const { return inLayout_; }
    int outputLayout() const { return outLayout_; }
    bool swapEyes() const { return swap_; }

    // Splits src by the input layout (2D pictures by the depth). The views point into
    // src or into this converter's buffers and stay valid until the next split.
    bool split(const StereoImage& src, int* viewWidth, int* viewHeight, StereoImage* left,
               StereoImage* right);
    // Size of the merged picture for views of w by h; false without a size factor.
    static bool mergedSize(int outputLayout, int w, int h, int* outWidth, int* outHeight);
    // Merges two w by h views into out, which the caller allocated with mergedSize and
    // the views' pixel format.
    bool merge(const StereoImage& left, const StereoImage& right, int w, int h,
               const StereoImage& out);

private:
    struct Buffer {
        uint8_t* mem = nullptr;
        size_t size = 0;
        // Lays out a w by h picture of the format in the buffer, growing it when needed.
        bool layout(int w, int h, int format, StereoImage* img);
        ~Buffer();
    };

    // Converts src into dst's planes (copies when size and format agree).
    bool scaleInto(ff::ScalerPtr* cache, const StereoImage& src, const StereoImage& dst);
    // Makes dst src itself when they agree, else scales into buf.
    bool scaleToBuffer(ff::ScalerPtr* cache, Buffer& buf, const StereoImage& src, int w, int h,
                       int format, StereoImage* dst, bool inMerge);
    bool anaglyph(const StereoImage& left, const StereoImage& right, int w, int h,
                  const StereoImage& out);

    int inLayout_ = 0;
    int outLayout_ = 0;
    int depth_ = 0;
    bool swap_ = false;
    ff::ScalerPtr splitScaler_;
    ff::ScalerPtr mergeScaler_;
    ff::ScalerPtr anaInScaler_;
    ff::ScalerPtr anaOutScaler_;
    Buffer splitBuf_[2];
    Buffer anaBuf_[3];
    Buffer scratch_;
};

// The anaglyph matrix of an output layout (10..19): rows red, green, blue of 16.16
// coefficients for left R, G, B and right R, G, B. Null for other layouts.
const int (*anaglyphMatrix(int outputLayout))[6];
