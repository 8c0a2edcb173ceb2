#pragma once

// Where a subtitle canvas goes on an edited picture and how it is blended there.

#include <cstdint>

struct AVCropAndPad;

namespace mpvideo {

// A planar YUV 4:2:0 picture or overlay: Y, U, V and (overlays only) alpha planes.
struct YuvPlanes {
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int lineSize[4] = {0, 0, 0, 0};
    int width = 0;
    int height = 0;
};

// One blended sample: overlay over old with alpha 0..255.
inline uint8_t blendSample(int overlay, int old, int alpha) {
    return static_cast<uint8_t>((overlay * alpha + (255 - alpha) * old + 128) * 257 / 65536);
}

// The alpha a chroma sample takes from the luma alpha at (x, y), the top-left sample it
// covers, in an alpha plane of width by height.
int chromaAlpha(const uint8_t* alpha, int lineSize, int width, int height, int x, int y);

// A part of a picture: the whole of it, or one eye of a 3D picture.
struct BlendRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Blends the YUVA 4:2:0 overlay at (x, y) of the region into the picture, clipped to the
// region and the picture. The corner goes down to whole chroma samples.
void blendOverlay(const YuvPlanes& picture, const BlendRegion& region, const YuvPlanes& overlay,
                  int x, int y);

// The regions a subtitle goes into for a 3D output layout (0 without 3D); returns 1 or 2.
int blendRegions(int pictureWidth, int pictureHeight, int layout, BlendRegion out[2]);

// The overlay's size and place for one picture.
struct OverlayPlacement {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// From the padding that fits the canvas into the target: centred, but low enough to reach
// into the editor's bottom padding. layout is the 3D output layout (0 without 3D).
OverlayPlacement placeOverlay(int targetWidth, int targetHeight, const AVCropAndPad& fit,
                              int editorBottomPad, int layout);

// The target the canvas is fitted to: the picture, or one eye of a doubled 3D picture.
void overlayTarget(int pictureWidth, int pictureHeight, int layout, int* width, int* height);

// The size one eye of the picture has for the placement cache.
void eyeSize(int pictureWidth, int pictureHeight, int layout, int* width, int* height);

} // namespace mpvideo
