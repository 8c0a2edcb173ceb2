/*
 * Places a subtitle overlay on a 4:2:0 picture and blends it there. overlayTarget gives the size
 * the canvas is fitted to, placeOverlay turns the fit's padding into a size and corner, and
 * blendRegions names the one or two areas that corner counts from. blendOverlay then writes into
 * the picture's own planes, taking chroma alpha from chromaAlpha.
 */
#include "video/SubtitleBlend.h"

#include "EditConf.h"

#include <algorithm>
#include <cstddef>

namespace mpvideo {

// Averages the 2 by 2 luma alphas under a chroma sample. With one neighbour missing at an edge,
// the sample itself weighs three quarters: alpha 200 with 100 below in the last column gives (200
// + 150) >> 1 = 175.
int chromaAlpha(const uint8_t* alpha, int lineSize, int width, int height, int x, int y) {
    const uint8_t* p = alpha + static_cast<ptrdiff_t>(y) * lineSize + x;
    const int a = p[0];
    const bool hasRight = x + 1 < width;
    const bool hasBelow = y + 1 < height;
    if (hasRight && hasBelow)
        return (a + p[1] + p[lineSize] + p[lineSize + 1]) >> 2;
    if (hasBelow) // last column
        return (a + ((a + p[lineSize]) >> 1)) >> 1;
    if (hasRight) // last row
        return (((a + p[1]) >> 1) + a) >> 1;
    return a;
}

void blendOverlay(const YuvPlanes& picture, const BlendRegion& region, const YuvPlanes& overlay,
                  int x, int y) {
    if (x < 0 || y < 0 || region.x < 0 || region.y < 0)
        return;
    // Luma must start on an even sample, or chroma at half the position would sit beside it: 1061
    // becomes 1060, with chroma at 530.
    const int px = (region.x + x) & ~1;
    const int py = (region.y + y) & ~1;
    const int right = std::min(region.x + region.width, picture.width);
    const int bottom = std::min(region.y + region.height, picture.height);
    const int w = std::min(overlay.width, right - px);
    const int h = std::min(overlay.height, bottom - py);
    if (w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row) {
        uint8_t* dst =
            picture.data[0] + static_cast<ptrdiff_t>(py + row) * picture.lineSize[0] + px;
        const uint8_t* src = overlay.data[0] + static_cast<ptrdiff_t>(row) * overlay.lineSize[0];
        const uint8_t* a = overlay.data[3] + static_cast<ptrdiff_t>(row) * overlay.lineSize[3];
        for (int col = 0; col < w; ++col)
            dst[col] = blendSample(src[col], dst[col], a[col]);
    }
    // Rounded up so that an odd width keeps its last column: 5 luma samples need 3 chroma samples.
    const int cw = (w + 1) >> 1, ch = (h + 1) >> 1;
    const int cx = px >> 1, cy = py >> 1;
    for (int plane = 1; plane <= 2; ++plane) {
        for (int row = 0; row < ch; ++row) {
            uint8_t* dst = picture.data[plane] +
                           static_cast<ptrdiff_t>(cy + row) * picture.lineSize[plane] + cx;
            const uint8_t* src =
                overlay.data[plane] + static_cast<ptrdiff_t>(row) * overlay.lineSize[plane];
            for (int col = 0; col < cw; ++col) {
                // Passing the clipped w and h, not the overlay's size, makes the clip edge count
                // as the alpha plane's edge.
                const int alpha =
                    chromaAlpha(overlay.data[3], overlay.lineSize[3], w, h, col * 2, row * 2);
                dst[col] = blendSample(src[col], dst[col], alpha);
            }
        }
    }
}

OverlayPlacement placeOverlay(int targetWidth, int targetHeight, const AVCropAndPad& fit,
                              int editorBottomPad, int layout) {
    OverlayPlacement p;
    const int across = fit.padLeft + fit.padRight;
    const int down = fit.padTop + fit.padBottom;
    p.width = targetWidth - across;
    p.height = targetHeight - down;
    p.x = across / 2;
    // Sets the overlay's bottom edge editorBottomPad above the target's, but not higher than
    // centred: 200 lines of padding with a bottom pad of 60 give max(100, 140) = 140.
    p.y = std::max(down / 2, std::max(0, down - editorBottomPad));
    // Here both eyes share one picture width, so the overlay is squeezed with them; the doubled
    // layouts are halved in overlayTarget instead.
    if (layout == STEREO_OUT_SBS) {
        p.width /= 2;
        p.x /= 2;
    } else if (layout == STEREO_OUT_TB) {
        p.height /= 2;
        p.y /= 2;
    }
    return p;
}

void overlayTarget(int pictureWidth, int pictureHeight, int layout, int* width, int* height) {
    *width = layout == STEREO_OUT_SBS_DOUBLE ? pictureWidth / 2 : pictureWidth;
    *height = layout == STEREO_OUT_TB_DOUBLE ? pictureHeight / 2 : pictureHeight;
}

// Halves for the squeezed layouts too, unlike overlayTarget.
void eyeSize(int pictureWidth, int pictureHeight, int layout, int* width, int* height) {
    const bool across = layout == STEREO_OUT_SBS_DOUBLE || layout == STEREO_OUT_SBS;
    const bool down = layout == STEREO_OUT_TB_DOUBLE || layout == STEREO_OUT_TB;
    *width = across ? pictureWidth / 2 : pictureWidth;
    *height = down ? pictureHeight / 2 : pictureHeight;
}

} // namespace mpvideo

namespace mpvideo {

// The second half takes the odd sample, so 1281 across splits into 640 and 641. With one region,
// out[1] is left untouched.
int blendRegions(int pictureWidth, int pictureHeight, int layout, BlendRegion out[2]) {
    if (layout == STEREO_OUT_SBS_DOUBLE || layout == STEREO_OUT_SBS) {
        const int half = pictureWidth / 2;
        out[0] = {0, 0, half, pictureHeight};
        out[1] = {half, 0, pictureWidth - half, pictureHeight};
        return 2;
    }
    if (layout == STEREO_OUT_TB_DOUBLE || layout == STEREO_OUT_TB) {
        const int half = pictureHeight / 2;
        out[0] = {0, 0, pictureWidth, half};
        out[1] = {0, half, pictureWidth, pictureHeight - half};
        return 2;
    }
    out[0] = {0, 0, pictureWidth, pictureHeight};
    return 1;
}

} // namespace mpvideo
