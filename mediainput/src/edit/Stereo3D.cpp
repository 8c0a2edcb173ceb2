/*
 * Splits a picture into a left and a right view and merges two views into a side-by-side,
 * top-bottom or anaglyph picture. A StereoImage merely points at pixels, so views are cut out
 * without copying and scaling happens where shape or format differs. configure sets the layouts
 * that split and merge follow; mergedSize tells how large the target of merge must be. Views from
 * split point into its source or into splitBuf_, which merge does not touch, so they can be merged
 * until the source goes away or the next split reuses the buffers.
 */
#include "Stereo3D.h"

#include "EditConf.h"
#include "MiLog.h"
#include "MiLogTags.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace {

// 1.0 in 16.16 fixed point. The six weights of each matrix row add up to this, so a grey that is
// equal in both views keeps its value.
constexpr int kOne = 65536;
#define GREY 19595, 38470, 7471
#define ZERO 0, 0, 0

// Rows red, green, blue; columns left R G B, right R G B.
const int kAnaglyph[10][3][6] = {
    {{GREY, ZERO}, {ZERO, GREY}, {ZERO, GREY}},                            // 10
    {{GREY, ZERO}, {0, 0, 0, 0, kOne, 0}, {0, 0, 0, 0, 0, kOne}},          // 11
    {{kOne, 0, 0, 0, 0, 0}, {0, 0, 0, 0, kOne, 0}, {0, 0, 0, 0, 0, kOne}}, // 12
    {{29891, 32800, 11559, -2849, -5763, -102},                            // 13
     {-2627, -2479, -1033, 24804, 48080, -1209},
     {-997, -1350, -358, -4729, -7403, 80373}},
    {{ZERO, GREY}, {GREY, ZERO}, {ZERO, GREY}},                            // 14
    {{0, 0, 0, kOne, 0, 0}, {GREY, ZERO}, {0, 0, 0, 0, 0, kOne}},          // 15
    {{0, 0, 0, kOne, 0, 0}, {0, kOne, 0, 0, 0, 0}, {0, 0, 0, 0, 0, kOne}}, // 16
    {{ZERO, GREY}, {ZERO, GREY}, {GREY, ZERO}},                            // 17
    {{0, 0, 0, kOne, 0, 0}, {0, 0, 0, 0, kOne, 0}, {GREY, ZERO}},          // 18
    {{0, 0, 0, kOne, 0, 0}, {0, 0, 0, 0, kOne, 0}, {0, 0, kOne, 0, 0, 0}}, // 19
};
#undef GREY
#undef ZERO

// Line sizes may differ: the plane copy takes each side's own.
bool sameShape(const StereoImage& a, const StereoImage& b) {
    return a.width == b.width && a.height == b.height && a.format == b.format;
}

bool usable(const StereoImage& img) {
    return img.data[0] && img.width > 0 && img.height > 0 &&
           av_pix_fmt_desc_get(static_cast<AVPixelFormat>(img.format)) != nullptr;
}

// The cache's scaler from src to w x h in format, made anew only when that changed; null
// when none can be made. FFmpeg frees a replaced one itself, so the handle lets go of it
// for the call.
SwsContext* cachedScaler(ff::ScalerPtr* cache, const StereoImage& src, int w, int h, int format) {
    cache->reset(sws_getCachedContext(
        cache->release(), src.width, src.height, static_cast<AVPixelFormat>(src.format), w, h,
        static_cast<AVPixelFormat>(format), SWS_BICUBIC, nullptr, nullptr, nullptr));
    return cache->get();
}

} // namespace

// Returns three rows of six weights, or null outside the anaglyph range. The table is indexed by
// the distance from the first anaglyph layout, so a layout added to the range needs its entry at
// the same place.
const int (*anaglyphMatrix(int outputLayout))[6] {
    if (outputLayout < STEREO_OUT_ANAGLYPH_FIRST || outputLayout > STEREO_OUT_ANAGLYPH_LAST)
        return nullptr;
    return kAnaglyph[outputLayout - STEREO_OUT_ANAGLYPH_FIRST];
}

// Makes a window onto img by moving the plane pointers; the line sizes stay those of the whole
// picture and no pixel is copied. The window is valid as long as img's memory is. Bitstream
// formats have pixels that do not start on a byte, and hardware frames have no plain pixel planes,
// so both are refused, as is a window that is empty or reaches outside.
bool stereoSubImage(const StereoImage& img, int x, int y, int w, int h, StereoImage* out) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(img.format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > img.width || y + h > img.height)
        return false;
    int steps[4];
    // Largest byte step in each plane: 3 for RGB24, 2 for the interleaved chroma plane of NV12.
    av_image_fill_max_pixsteps(steps, nullptr, desc);
    *out = img;
    for (int p = 0; p < 4; ++p) {
        if (!img.data[p])
            continue;
        if (p == 1 && (desc->flags & AV_PIX_FMT_FLAG_PAL))
            continue; // the palette is shared, not cut
        const bool chroma = p == 1 || p == 2;
        const int px = chroma ? x >> desc->log2_chroma_w : x;
        const int py = chroma ? y >> desc->log2_chroma_h : y;
        out->data[p] = img.data[p] + static_cast<ptrdiff_t>(py) * img.linesize[p] +
                       static_cast<ptrdiff_t>(px) * steps[p];
    }
    out->width = w;
    out->height = h;
    return true;
}

Stereo3DConverter::Buffer::~Buffer() {
    av_free(mem);
}

// Lays a picture of this shape over the buffer without clearing it. The memory is kept between
// calls and grows when needed, so an image from an earlier layout call is overwritten or left
// pointing at freed memory: finish with it first.
bool Stereo3DConverter::Buffer::layout(int w, int h, int format, StereoImage* img) {
    const AVPixelFormat fmt = static_cast<AVPixelFormat>(format);
    // Lines are aligned to 32 bytes, so 100 RGB24 pixels take 320 bytes instead of 300. The
    // alignment must match the one given to av_image_fill_arrays, or the planes would not fit the
    // size computed here.
    const int needed = av_image_get_buffer_size(fmt, w, h, 32);
    if (needed < 0)
        return false;
    const size_t want = static_cast<size_t>(needed) + 32;
    if (want > size) {
        // Allocated before the old block is freed, so a failure leaves mem and size consistent.
        uint8_t* grown = static_cast<uint8_t*>(av_malloc(want));
        if (!grown)
            return false;
        av_free(mem);
        mem = grown;
        size = want;
    }
    *img = StereoImage();
    if (av_image_fill_arrays(img->data, img->linesize, mem, fmt, w, h, 32) < 0)
        return false;
    img->width = w;
    img->height = h;
    img->format = format;
    return true;
}

Stereo3DConverter::~Stereo3DConverter() = default;

// Layouts are not checked here; split and merge return false for those they do not handle.
void Stereo3DConverter::configure(int inputLayout, int outputLayout, int depthPercent,
                                  int swapEyes) {
    inLayout_ = inputLayout;
    outLayout_ = outputLayout;
    depth_ = std::clamp(depthPercent, 0, 100);
    swap_ = swapEyes != 0;
}

// Fills dst, which may be a window inside a larger picture, and touches nothing around it. The
// pixels of dst are written although the struct is const.
bool Stereo3DConverter::scaleInto(ff::ScalerPtr* cache, const StereoImage& src,
                                  const StereoImage& dst) {
    StereoImage from = src;
    if (!sameShape(src, dst)) {
        // swscale may write past the width of its target, so it never writes into a part
        // of a picture: it scales into our padded buffer, which is then copied.
        SwsContext* scaler = cachedScaler(cache, src, dst.width, dst.height, dst.format);
        // One scratch buffer serves both views, since each call has copied its result out before
        // the next begins.
        if (!scaler || !scratch_.layout(dst.width, dst.height, dst.format, &from))
            return false;
        if (sws_scale(scaler, src.data, src.linesize, 0, src.height, from.data, from.linesize) <= 0)
            return false;
    }
    const uint8_t* planes[4] = {from.data[0], from.data[1], from.data[2], from.data[3]};
    av_image_copy(const_cast<uint8_t**>(dst.data), const_cast<int*>(dst.linesize), planes,
                  from.linesize, static_cast<AVPixelFormat>(dst.format), dst.width, dst.height);
    return true;
}

// Gives src in the wanted shape. If it already has it, dst points at the pixels of src and buf
// stays unused, so treat the result as read-only and keep src alive. On failure dst is not
// changed.
bool Stereo3DConverter::scaleToBuffer(ff::ScalerPtr* cache, Buffer& buf, const StereoImage& src,
                                      int w, int h, int format, StereoImage* dst, bool inMerge) {
    if (src.width == w && src.height == h && src.format == format) {
        if (inMerge)
            miLog(mitag::kInput, MI_LOG_INFO, "convert image by direct assign\n");
        *dst = src;
        return true;
    }
    StereoImage target;
    SwsContext* scaler = cachedScaler(cache, src, w, h, format);
    if (!scaler || !buf.layout(w, h, format, &target))
        return false;
    if (sws_scale(scaler, src.data, src.linesize, 0, src.height, target.data, target.linesize) <= 0)
        return false;
    *dst = target;
    return true;
}

// Sets both views and the size of one view. On false the outputs may be partly set and must not be
// used.
bool Stereo3DConverter::split(const StereoImage& src, int* viewWidth, int* viewHeight,
                              StereoImage* left, StereoImage* right) {
    if (!usable(src))
        return false;
    const int w = src.width;
    const int h = src.height;
    switch (inLayout_) {
    case STEREO_IN_2D: {
        // Widened by depth_ percent and rounded up to a multiple of 8: 1920 at 5 percent gives
        // 2016. The two views are windows of the old width at different offsets, and that shift
        // makes the depth.
        const int wide = (w * depth_ / 100 + w + 7) / 8 * 8;
        StereoImage scaled;
        if (wide == w && miLogVerbose())
            miLog(mitag::kInput, MI_LOG_INFO, "scale forward\n");
        if (!scaleToBuffer(&splitScaler_, splitBuf_[0], src, wide, h, src.format, &scaled, false))
            return false;
        // Keep the left view's window inside the widened picture whatever the rounding.
        const int offset = std::min(((wide - w) / 2 + 3) / 4 * 4, (wide - w) / 4 * 4);
        // For 1920 in 2016 the left view starts at 48. At depth 0 a width of 1918 still widens to
        // 1920; the rounded half would be 4 and the window would end at 1922, so the limit brings
        // the offset to 0.
        if (!stereoSubImage(scaled, 0, 0, w, h, right) ||
            !stereoSubImage(scaled, offset, 0, w, h, left))
            return false;
        *viewWidth = w;
        *viewHeight = h;
        return true;
    }
    // Each half is a full view, used in place. With an odd width the last column belongs to
    // neither.
    case STEREO_IN_SBS:
    case STEREO_IN_SBS_ALT1:
    case STEREO_IN_SBS_ALT2:
        if (w < 2 || !stereoSubImage(src, 0, 0, w / 2, h, left) ||
            !stereoSubImage(src, w / 2, 0, w / 2, h, right))
            return false;
        *viewWidth = w / 2;
        *viewHeight = h;
        return true;
    case STEREO_IN_TB:
        if (h < 2 || !stereoSubImage(src, 0, 0, w, h / 2, left) ||
            !stereoSubImage(src, 0, h / 2, w, h / 2, right))
            return false;
        *viewWidth = w;
        *viewHeight = h / 2;
        return true;
    case STEREO_IN_SBS_HALF:
    // Each half holds a squeezed view, so it is stretched back to the full picture size. The views
    // need a buffer each because both must exist at once; they share a scaler because their shapes
    // are equal.
    case STEREO_IN_TB_HALF: {
        const bool sbs = inLayout_ == STEREO_IN_SBS_HALF;
        StereoImage a, b;
        if ((sbs ? w : h) < 2)
            return false;
        const bool cut = sbs ? stereoSubImage(src, 0, 0, w / 2, h, &a) &&
                                   stereoSubImage(src, w / 2, 0, w / 2, h, &b)
                             : stereoSubImage(src, 0, 0, w, h / 2, &a) &&
                                   stereoSubImage(src, 0, h / 2, w, h / 2, &b);
        if (!cut || !scaleToBuffer(&splitScaler_, splitBuf_[0], a, w, h, src.format, left, false) ||
            !scaleToBuffer(&splitScaler_, splitBuf_[1], b, w, h, src.format, right, false))
            return false;
        *viewWidth = w;
        *viewHeight = h;
        return true;
    }
    default:
        return false;
    }
}

// Size of the merged picture for views of w x h. The double layouts keep both views whole, so
// 1280x720 side by side becomes 2560x720; the others fit into w x h. An unknown layout returns
// false and leaves the outputs unset.
bool Stereo3DConverter::mergedSize(int outputLayout, int w, int h, int* outWidth, int* outHeight) {
    int fw = 1, fh = 1;
    if (outputLayout == STEREO_OUT_SBS_DOUBLE)
        fw = 2;
    else if (outputLayout == STEREO_OUT_TB_DOUBLE)
        fh = 2;
    else if (!(outputLayout == STEREO_OUT_NONE || outputLayout == STEREO_OUT_SBS ||
               outputLayout == STEREO_OUT_TB || outputLayout == STEREO_OUT_LEFT ||
               outputLayout == STEREO_OUT_RIGHT ||
               (outputLayout >= STEREO_OUT_ANAGLYPH_FIRST &&
                outputLayout <= STEREO_OUT_ANAGLYPH_LAST)))
        return false;
    *outWidth = w * fw;
    *outHeight = h * fh;
    return true;
}

// The views may have any size and format that swscale can convert, but out must have exactly the
// size from mergedSize. On failure out may already hold one view.
bool Stereo3DConverter::merge(const StereoImage& left, const StereoImage& right, int w, int h,
                              const StereoImage& out) {
    int ow = 0, oh = 0;
    if (!usable(left) || !usable(right) || !usable(out) || w <= 0 || h <= 0 ||
        !mergedSize(outLayout_, w, h, &ow, &oh) || out.width != ow || out.height != oh)
        return false;
    StereoImage a, b;
    switch (outLayout_) {
    case STEREO_OUT_SBS_DOUBLE:
        return stereoSubImage(out, 0, 0, w, h, &a) && stereoSubImage(out, w, 0, w, h, &b) &&
               scaleInto(&mergeScaler_, left, a) && scaleInto(&mergeScaler_, right, b);
    case STEREO_OUT_TB_DOUBLE:
        return stereoSubImage(out, 0, 0, w, h, &a) && stereoSubImage(out, 0, h, w, h, &b) &&
               scaleInto(&mergeScaler_, left, a) && scaleInto(&mergeScaler_, right, b);
    // Each view is squeezed to half width: at w = 1280 into windows of 640. Below 2 a half would
    // be empty.
    case STEREO_OUT_SBS:
        return w >= 2 && stereoSubImage(out, 0, 0, w / 2, h, &a) &&
               stereoSubImage(out, w / 2, 0, w / 2, h, &b) && scaleInto(&mergeScaler_, left, a) &&
               scaleInto(&mergeScaler_, right, b);
    case STEREO_OUT_TB:
        return h >= 2 && stereoSubImage(out, 0, 0, w, h / 2, &a) &&
               stereoSubImage(out, 0, h / 2, w, h / 2, &b) && scaleInto(&mergeScaler_, left, a) &&
               scaleInto(&mergeScaler_, right, b);
    default:
        // A layout that mergedSize accepts but that has neither a case above nor a matrix ends in
        // false.
        if (anaglyphMatrix(outLayout_))
            return anaglyph(left, right, w, h, out);
        return false;
    }
}

// Brings both views to RGB24 at w x h, mixes them pixel by pixel and converts the result to the
// format of out.
bool Stereo3DConverter::anaglyph(const StereoImage& left, const StereoImage& right, int w, int h,
                                 const StereoImage& out) {
    const int(*m)[6] = anaglyphMatrix(outLayout_);
    StereoImage l, r, rgb;
    if (!scaleToBuffer(&anaInScaler_, anaBuf_[0], left, w, h, AV_PIX_FMT_RGB24, &l, true) ||
        !scaleToBuffer(&anaInScaler_, anaBuf_[1], right, w, h, AV_PIX_FMT_RGB24, &r, true))
        return false;
    // An RGB24 target is written in place, which saves the third buffer and the last conversion.
    const bool direct = out.format == AV_PIX_FMT_RGB24;
    if (direct)
        rgb = out;
    else if (!anaBuf_[2].layout(w, h, AV_PIX_FMT_RGB24, &rgb))
        return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* lp = l.data[0] + static_cast<ptrdiff_t>(y) * l.linesize[0];
        const uint8_t* rp = r.data[0] + static_cast<ptrdiff_t>(y) * r.linesize[0];
        uint8_t* op = rgb.data[0] + static_cast<ptrdiff_t>(y) * rgb.linesize[0];
        for (int x = 0; x < w; ++x, lp += 3, rp += 3, op += 3) {
            for (int c = 0; c < 3; ++c) {
                const int* k = m[c];
                // Layout 11 takes red from the left view's grey: for 200, 100, 50 the sum is
                // 8139550, and shifting by 16 gives 124.
                const int sum = k[0] * lp[0] + k[1] * lp[1] + k[2] * lp[2] + k[3] * rp[0] +
                                k[4] * rp[1] + k[5] * rp[2];
                // Matrices with negative weights can leave the byte range on both sides. 0x1000000
                // is 256 in 16.16, the first value that would wrap to 0 in a byte.
                op[c] = sum < 0 ? 0 : sum >= 0x1000000 ? 255 : static_cast<uint8_t>(sum >> 16);
            }
        }
    }
    if (direct) {
        miLog(mitag::kInput, MI_LOG_INFO, "convert image by direct assign\n");
        return true;
    }
    // Has its own scaler, so the one for the inputs is not rebuilt for every picture.
    return scaleInto(&anaOutScaler_, rgb, out);
}

// Borrows the first four planes without taking a reference: the frame must outlive the image and
// must not be null.
StereoImage stereoImageOf(const AVFrame* f) {
    StereoImage img;
    for (int p = 0; p < 4; ++p) {
        img.data[p] = f->data[p];
        img.linesize[p] = f->linesize[p];
    }
    img.width = f->width;
    img.height = f->height;
    img.format = f->format;
    return img;
}
