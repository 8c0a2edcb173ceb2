#pragma once

// How each widget pixel format goes into a GL texture. Only the first plane is ever
// uploaded, so planar formats show their luma (or palette index) as grey.

#include <cstdint>

struct TTextureFormat {
    int internalFormat = 0;
    unsigned format = 0;
    unsigned type = 0;
    bool swapBytes = false;
    int components = 0; // 0: not drawable
};

// The texture format of a TPixelFormatId; components 0 for an id that cannot be drawn.
// The 4:2:2 packed formats need GL_APPLE_ycbcr_422 (ycbcr422).
TTextureFormat glTextureFormat(int pixelFormat, bool ycbcr422);
