/*
 * Maps the program's own pixel format ids to layout descriptors and to FFmpeg's formats, through
 * two constant tables that share one index. An id is a row number in both, so toPixelFormatId
 * turns an FFmpeg format into an id, and the id leads to its descriptor or back to the FFmpeg
 * value. planeBits and isPlanarYuv8 then answer layout questions from the descriptor. Ids outside
 * the tables give null or a none value, and both helpers take a null descriptor, so lookups can be
 * chained without a check between them.
 */
#include "TPixelFormat.h"

#include <iterator>

namespace {

// name, flags, components, h and v factor, plane, depth, offset, step, per step
// clang-format off
const TPixelFormatDescriptor kDescriptors[] = {
    {"YUV420P", 0x48, 3, 2, 2, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUYV422", 0x28, 3, 2, 1, {0, 0, 0, 0}, {8, 8, 8, 0}, {0, 8, 24, 0}, {16, 32, 32, 0}, {1, 1, 1, 0}},
    {"RGB24", 0x30, 3, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 0}, {0, 8, 16, 0}, {24, 24, 24, 0}, {1, 1, 1, 0}},
    {"BGR24", 0x30, 3, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 0}, {16, 8, 0, 0}, {24, 24, 24, 0}, {1, 1, 1, 0}},
    {"YUV422P", 0x48, 3, 2, 1, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUV444P", 0x48, 3, 1, 1, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUV410P", 0x48, 3, 4, 4, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUV411P", 0x48, 3, 4, 1, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"GRAY8", 0x40, 1, 0, 0, {0, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}, {8, 0, 0, 0}, {1, 0, 0, 0}},
    {"MONOWHITE", 0x40, 1, 0, 0, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
    {"MONOBLACK", 0x40, 1, 0, 0, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
    {"PAL8", 0xc0, 1, 0, 0, {0, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}, {8, 0, 0, 0}, {1, 0, 0, 0}},
    {"UYVY422", 0x28, 3, 2, 1, {0, 0, 0, 0}, {8, 8, 8, 0}, {8, 0, 16, 0}, {16, 32, 32, 0}, {1, 1, 1, 0}},
    {"UYYVYY411", 0x28, 3, 4, 1, {0, 0, 0, 0}, {8, 8, 8, 0}, {8, 0, 24, 0}, {24, 48, 48, 0}, {2, 1, 1, 0}},
    {"BGR8", 0x30, 3, 1, 1, {0, 0, 0, 0}, {3, 3, 2, 0}, {5, 2, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"BGR4", 0x30, 3, 1, 1, {0, 0, 0, 0}, {1, 2, 1, 0}, {3, 1, 0, 0}, {4, 4, 4, 0}, {1, 1, 1, 0}},
    {"BGR4_BYTE", 0x30, 3, 1, 1, {0, 0, 0, 0}, {1, 2, 1, 0}, {7, 5, 4, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"RGB8", 0x30, 3, 1, 1, {0, 0, 0, 0}, {3, 3, 2, 0}, {0, 3, 5, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"RGB4", 0x30, 3, 1, 1, {0, 0, 0, 0}, {1, 2, 1, 0}, {0, 1, 3, 0}, {4, 4, 4, 0}, {1, 1, 1, 0}},
    {"RGB4_BYTE", 0x30, 3, 1, 1, {0, 0, 0, 0}, {1, 2, 1, 0}, {4, 5, 7, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"NV12", 0x68, 3, 2, 2, {0, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 8, 0}, {8, 16, 16, 0}, {1, 1, 1, 0}},
    {"NV21", 0x68, 3, 2, 2, {0, 1, 1, 0}, {8, 8, 8, 0}, {0, 8, 0, 0}, {8, 16, 16, 0}, {1, 1, 1, 0}},
    {"ARGB", 0x34, 4, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 8}, {8, 16, 24, 0}, {32, 32, 32, 32}, {1, 1, 1, 1}},
    {"RGBA", 0x34, 4, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 8}, {0, 8, 16, 24}, {32, 32, 32, 32}, {1, 1, 1, 1}},
    {"ABGR", 0x34, 4, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 8}, {24, 16, 8, 0}, {32, 32, 32, 32}, {1, 1, 1, 1}},
    {"BGRA", 0x34, 4, 1, 1, {0, 0, 0, 0}, {8, 8, 8, 8}, {16, 8, 0, 24}, {32, 32, 32, 32}, {1, 1, 1, 1}},
    {"GRAY16BE", 0x42, 1, 0, 0, {0, 0, 0, 0}, {16, 0, 0, 0}, {0, 0, 0, 0}, {16, 0, 0, 0}, {1, 0, 0, 0}},
    {"GRAY16LE", 0x41, 1, 0, 0, {0, 0, 0, 0}, {16, 0, 0, 0}, {0, 0, 0, 0}, {16, 0, 0, 0}, {1, 0, 0, 0}},
    {"YUV440P", 0x48, 3, 1, 2, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUVA420P", 0x4c, 4, 2, 2, {0, 1, 2, 3}, {8, 8, 8, 8}, {0, 0, 0, 0}, {8, 8, 8, 8}, {1, 1, 1, 1}},
    {"RGB48BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {16, 16, 16, 0}, {0, 16, 32, 0}, {48, 48, 48, 0}, {1, 1, 1, 0}},
    {"RGB48LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {16, 16, 16, 0}, {0, 16, 32, 0}, {48, 48, 48, 0}, {1, 1, 1, 0}},
    {"RGB565BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {5, 6, 5, 0}, {0, 5, 11, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"RGB565LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {5, 6, 5, 0}, {0, 5, 11, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"RGB555BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {5, 5, 5, 0}, {1, 6, 11, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"RGB555LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {5, 5, 5, 0}, {1, 6, 11, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR565BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {5, 6, 5, 0}, {11, 5, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR565LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {5, 6, 5, 0}, {11, 5, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR555BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {5, 5, 5, 0}, {11, 6, 1, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR555LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {5, 5, 5, 0}, {11, 6, 1, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV420P16LE", 0x49, 3, 2, 2, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV420P16BE", 0x4a, 3, 2, 2, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV422P16LE", 0x49, 3, 2, 1, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV422P16BE", 0x4a, 3, 2, 1, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV444P16LE", 0x49, 3, 1, 1, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV444P16BE", 0x4a, 3, 1, 1, {0, 1, 2, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"RGB444BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {4, 4, 4, 0}, {4, 8, 12, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"RGB444LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {4, 4, 4, 0}, {4, 8, 12, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR444BE", 0x32, 3, 1, 1, {0, 0, 0, 0}, {4, 4, 4, 0}, {12, 8, 4, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"BGR444LE", 0x31, 3, 1, 1, {0, 0, 0, 0}, {4, 4, 4, 0}, {12, 8, 4, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"Y400A", 0x24, 2, 0, 0, {0, 0, 0, 0}, {8, 8, 0, 0}, {0, 8, 0, 0}, {16, 16, 0, 0}, {1, 1, 0, 0}},
    {"YUVJ420P", 0x48, 3, 2, 2, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUVJ422P", 0x48, 3, 2, 1, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUVJ444P", 0x48, 3, 1, 1, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUVJ440P", 0x48, 3, 1, 2, {0, 1, 2, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {1, 1, 1, 0}},
    {"YUV420P9", 0x49, 3, 2, 2, {0, 1, 2, 0}, {9, 9, 9, 0}, {7, 7, 7, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV422P9", 0x49, 3, 2, 1, {0, 1, 2, 0}, {9, 9, 9, 0}, {7, 7, 7, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV444P9", 0x49, 3, 1, 1, {0, 1, 2, 0}, {9, 9, 9, 0}, {7, 7, 7, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV420P10", 0x49, 3, 2, 2, {0, 1, 2, 0}, {10, 10, 10, 0}, {6, 6, 6, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV422P10", 0x49, 3, 2, 1, {0, 1, 2, 0}, {10, 10, 10, 0}, {6, 6, 6, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
    {"YUV444P10", 0x49, 3, 1, 1, {0, 1, 2, 0}, {10, 10, 10, 0}, {6, 6, 6, 0}, {16, 16, 16, 0}, {1, 1, 1, 0}},
};

// FFmpeg's format for each id, in the order of kDescriptors.
const AVPixelFormat kAVFormats[] = {
    AV_PIX_FMT_YUV420P,
    AV_PIX_FMT_YUYV422,
    AV_PIX_FMT_RGB24,
    AV_PIX_FMT_BGR24,
    AV_PIX_FMT_YUV422P,
    AV_PIX_FMT_YUV444P,
    AV_PIX_FMT_YUV410P,
    AV_PIX_FMT_YUV411P,
    AV_PIX_FMT_GRAY8,
    AV_PIX_FMT_MONOWHITE,
    AV_PIX_FMT_MONOBLACK,
    AV_PIX_FMT_PAL8,
    AV_PIX_FMT_UYVY422,
    AV_PIX_FMT_UYYVYY411,
    AV_PIX_FMT_BGR8,
    AV_PIX_FMT_BGR4,
    AV_PIX_FMT_BGR4_BYTE,
    AV_PIX_FMT_RGB8,
    AV_PIX_FMT_RGB4,
    AV_PIX_FMT_RGB4_BYTE,
    AV_PIX_FMT_NV12,
    AV_PIX_FMT_NV21,
    AV_PIX_FMT_ARGB,
    AV_PIX_FMT_RGBA,
    AV_PIX_FMT_ABGR,
    AV_PIX_FMT_BGRA,
    AV_PIX_FMT_GRAY16BE,
    AV_PIX_FMT_GRAY16LE,
    AV_PIX_FMT_YUV440P,
    AV_PIX_FMT_YUVA420P,
    AV_PIX_FMT_RGB48BE,
    AV_PIX_FMT_RGB48LE,
    AV_PIX_FMT_RGB565BE,
    AV_PIX_FMT_RGB565LE,
    AV_PIX_FMT_RGB555BE,
    AV_PIX_FMT_RGB555LE,
    AV_PIX_FMT_BGR565BE,
    AV_PIX_FMT_BGR565LE,
    AV_PIX_FMT_BGR555BE,
    AV_PIX_FMT_BGR555LE,
    AV_PIX_FMT_YUV420P16LE,
    AV_PIX_FMT_YUV420P16BE,
    AV_PIX_FMT_YUV422P16LE,
    AV_PIX_FMT_YUV422P16BE,
    AV_PIX_FMT_YUV444P16LE,
    AV_PIX_FMT_YUV444P16BE,
    AV_PIX_FMT_RGB444BE,
    AV_PIX_FMT_RGB444LE,
    AV_PIX_FMT_BGR444BE,
    AV_PIX_FMT_BGR444LE,
    AV_PIX_FMT_GRAY8A,
    AV_PIX_FMT_YUVJ420P,
    AV_PIX_FMT_YUVJ422P,
    AV_PIX_FMT_YUVJ444P,
    AV_PIX_FMT_YUVJ440P,
    AV_PIX_FMT_YUV420P9LE,
    AV_PIX_FMT_YUV422P9LE,
    AV_PIX_FMT_YUV444P9LE,
    AV_PIX_FMT_YUV420P10LE,
    AV_PIX_FMT_YUV422P10LE,
    AV_PIX_FMT_YUV444P10LE,
};
// clang-format on

constexpr int kCount = static_cast<int>(std::size(kDescriptors));
// Compares lengths, not order: two swapped rows still compile and would give wrong layouts. A new
// format needs the same position in the id enum and in both tables.
static_assert(kCount == TPIX_FMT_NB, "one descriptor per id");
// toAVPixelFormat and toPixelFormatId index kAVFormats with a bound taken from kDescriptors, so a
// shorter table would be read past its end.
static_assert(std::size(kAVFormats) == std::size(kDescriptors), "one FFmpeg format per id");

} // namespace

// The pointer goes into the constant table: it stays valid for the whole run and must not be
// freed. Row 0 is YUV420P, and TPIX_FMT_NB is already out of range and gives null.
const TPixelFormatDescriptor* pixelFormatDescriptor(int id) {
    if (id < 0 || id >= kCount)
        return nullptr;
    return &kDescriptors[id];
}

// Searches the table from the front, and the row number found is the id. Formats without a row
// give TPIX_FMT_NONE: AV_PIX_FMT_YUV420P9LE has a row, its big-endian twin has none.
TPixelFormatId toPixelFormatId(int avFormat) {
    // No row holds AV_PIX_FMT_NONE, so the search would end the same way; this spares it.
    if (avFormat == AV_PIX_FMT_NONE)
        return TPIX_FMT_NONE;
    for (int id = 0; id < kCount; ++id)
        if (kAVFormats[id] == avFormat)
            return static_cast<TPixelFormatId>(id);
    return TPIX_FMT_NONE;
}

// Undoes toPixelFormatId for the listed formats: AV_PIX_FMT_GRAY8A goes to the id of the Y400A row
// and comes back unchanged.
AVPixelFormat toAVPixelFormat(int id) {
    if (id < 0 || id >= kCount)
        return AV_PIX_FMT_NONE;
    return kAVFormats[id];
}

// Lists the distinct planes in the order the components first name them and gives each the step,
// in bits, of that first component. NV12 has planes 0, 1, 1 and steps 8, 16, 16, so bits becomes
// 8, 16 and the result is 2. YUYV422 keeps everything in plane 0 with steps 16, 32, 32, so the
// result is 1 with 16 bits.
int planeBits(const TPixelFormatDescriptor* descriptor, int bits[4]) {
    // A result of 0 leaves bits unwritten; otherwise the entries from count up keep what the
    // caller had there.
    if (!descriptor || descriptor->componentCount == 0)
        return 0;
    int planes[4] = {};
    int count = 0;
    // The descriptor's arrays hold four components, and one component adds at most one plane, so
    // count stays within bits.
    for (int c = 0; c < descriptor->componentCount && c < 4; ++c) {
        const int plane = descriptor->plane[c];
        bool listed = false;
        for (int p = 0; p < count; ++p)
            listed = listed || planes[p] == plane;
        if (listed)
            continue;
        planes[count] = plane;
        // Bits, not bytes, because some steps are below 8: MONOWHITE has 1 and RGB4 has 4. The
        // step takes no account of chroma subsampling, so YUV420P gives 8, 8, 8 although its
        // chroma planes are smaller; plane sizes need the factors as well.
        bits[count] = descriptor->step[c];
        ++count;
    }
    return count;
}

// Looks at the layout and not at the value range: the YUVJ420P row equals the YUV420P row but for
// its name, so both get the same answer.
bool isPlanarYuv8(const TPixelFormatDescriptor* d) {
    // The null test has to come first, since the id overload passes on the null of an unknown id.
    // Factors below 1 are turned away, so a caller that gets true can divide by them.
    if (!d || !(d->flags & TPIX_FLAG_YUV) || !(d->flags & TPIX_FLAG_PLANAR) ||
        (d->flags & (TPIX_FLAG_PACKED | TPIX_FLAG_ALPHA | TPIX_FLAG_PAL)) ||
        d->componentCount != 3 || d->horizontalFactor < 1 || d->verticalFactor < 1)
        return false;
    // Demands component c in plane c, with 8-bit samples one byte apart. NV12 cannot pass because
    // its third component sits in plane 1, nor YUV420P10 because its depth is 10.
    for (int c = 0; c < 3; ++c)
        if (d->plane[c] != c || d->depth[c] != 8 || d->step[c] != 8)
            return false;
    return true;
}

// An id out of range gives false through the null descriptor.
bool isPlanarYuv8(int id) {
    return isPlanarYuv8(pixelFormatDescriptor(id));
}
