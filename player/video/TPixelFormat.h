#pragma once

// The pixel formats the video widget draws, with one descriptor each, and their mapping
// to and from FFmpeg's formats. The ids are the widget's own numbering, independent of
// FFmpeg's (whose enum moves between releases).

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

enum TPixelFormatId : int {
    TPIX_FMT_NONE = -1,
    TPIX_FMT_YUV420P = 0,
    TPIX_FMT_YUYV422 = 1,
    TPIX_FMT_RGB24 = 2,
    TPIX_FMT_BGR24 = 3,
    TPIX_FMT_YUV422P = 4,
    TPIX_FMT_YUV444P = 5,
    TPIX_FMT_YUV410P = 6,
    TPIX_FMT_YUV411P = 7,
    TPIX_FMT_GRAY8 = 8,
    TPIX_FMT_MONOWHITE = 9,
    TPIX_FMT_MONOBLACK = 10,
    TPIX_FMT_PAL8 = 11,
    TPIX_FMT_UYVY422 = 12,
    TPIX_FMT_UYYVYY411 = 13,
    TPIX_FMT_BGR8 = 14,
    TPIX_FMT_BGR4 = 15,
    TPIX_FMT_BGR4_BYTE = 16,
    TPIX_FMT_RGB8 = 17,
    TPIX_FMT_RGB4 = 18,
    TPIX_FMT_RGB4_BYTE = 19,
    TPIX_FMT_NV12 = 20,
    TPIX_FMT_NV21 = 21,
    TPIX_FMT_ARGB = 22,
    TPIX_FMT_RGBA = 23,
    TPIX_FMT_ABGR = 24,
    TPIX_FMT_BGRA = 25,
    TPIX_FMT_GRAY16BE = 26,
    TPIX_FMT_GRAY16LE = 27,
    TPIX_FMT_YUV440P = 28,
    TPIX_FMT_YUVA420P = 29,
    TPIX_FMT_RGB48BE = 30,
    TPIX_FMT_RGB48LE = 31,
    TPIX_FMT_RGB565BE = 32,
    TPIX_FMT_RGB565LE = 33,
    TPIX_FMT_RGB555BE = 34,
    TPIX_FMT_RGB555LE = 35,
    TPIX_FMT_BGR565BE = 36,
    TPIX_FMT_BGR565LE = 37,
    TPIX_FMT_BGR555BE = 38,
    TPIX_FMT_BGR555LE = 39,
    TPIX_FMT_YUV420P16LE = 40,
    TPIX_FMT_YUV420P16BE = 41,
    TPIX_FMT_YUV422P16LE = 42,
    TPIX_FMT_YUV422P16BE = 43,
    TPIX_FMT_YUV444P16LE = 44,
    TPIX_FMT_YUV444P16BE = 45,
    TPIX_FMT_RGB444BE = 46,
    TPIX_FMT_RGB444LE = 47,
    TPIX_FMT_BGR444BE = 48,
    TPIX_FMT_BGR444LE = 49,
    TPIX_FMT_Y400A = 50,
    TPIX_FMT_YUVJ420P = 51,
    TPIX_FMT_YUVJ422P = 52,
    TPIX_FMT_YUVJ444P = 53,
    TPIX_FMT_YUVJ440P = 54,
    TPIX_FMT_YUV420P9 = 55,
    TPIX_FMT_YUV422P9 = 56,
    TPIX_FMT_YUV444P9 = 57,
    TPIX_FMT_YUV420P10 = 58,
    TPIX_FMT_YUV422P10 = 59,
    TPIX_FMT_YUV444P10 = 60,
    TPIX_FMT_NB = 61
};

// Descriptor flags.
enum : uint8_t {
    TPIX_FLAG_LE = 0x01,     // multi-byte samples stored little-endian
    TPIX_FLAG_BE = 0x02,     // multi-byte samples stored big-endian
    TPIX_FLAG_ALPHA = 0x04,  // has an alpha component
    TPIX_FLAG_YUV = 0x08,    // luma and chroma
    TPIX_FLAG_RGB = 0x10,    // red, green, blue
    TPIX_FLAG_PACKED = 0x20, // components interleaved in a plane
    TPIX_FLAG_PLANAR = 0x40, // components in separate planes (also single-component formats)
    TPIX_FLAG_PAL = 0x80,    // palette
};

// Components are Y, U, V (or R, G, B), then alpha; entries past componentCount are 0.
// Offsets, steps and depths count bits.
struct TPixelFormatDescriptor {
    const char* name;
    uint8_t flags;
    uint8_t componentCount;
    uint8_t horizontalFactor; // chroma subsampling across (1, 2, 4; 0 single-component)
    uint8_t verticalFactor;   // chroma subsampling down
    uint8_t plane[4];
    uint8_t depth[4];
    uint8_t offset[4];
    uint8_t step[4];
    uint8_t perStep[4]; // pixels covered by one step
};

// Null for an id outside 0..TPIX_FMT_NB-1.
const TPixelFormatDescriptor* pixelFormatDescriptor(int id);

// TPIX_FMT_NONE for a format the widget does not know.
TPixelFormatId toPixelFormatId(int avFormat);
// AV_PIX_FMT_NONE for an id outside the table.
AVPixelFormat toAVPixelFormat(int id);

// The distinct planes in the order the components name them, each with the step of its
// first component; returns the plane count (0 for a null descriptor).
int planeBits(const TPixelFormatDescriptor* descriptor, int bits[4]);

// Three 8-bit planes of Y, U and V, chroma subsampled or not, without alpha.
bool isPlanarYuv8(const TPixelFormatDescriptor* descriptor);
bool isPlanarYuv8(int id);
