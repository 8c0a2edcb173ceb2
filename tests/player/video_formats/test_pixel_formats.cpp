/*
 * Checks the widget's pixel format table against a written copy of it and against FFmpeg's own
 * list of formats. The copy is parsed from text into rows; each row is looked up by id and
 * compared field by field, and its FFmpeg symbol is resolved through FFmpeg's name lookup, so the
 * expected format does not come from the mapping being tested. Ids and FFmpeg formats are then
 * mapped both ways, including values that have no counterpart. The last tests work out the bits
 * per pixel step of each plane from the same descriptors.
 */
#include "video/TPixelFormat.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The widget's format table as written down for it: id, name, FFmpeg format, flags,
// components, h and v factor, then plane, depth, offset, step and per-step lists.
const char* const kTable = R"(
| 0 | YUV420P | AV_PIX_FMT_YUV420P | 0x48 | 3 | 2, 2 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 1 | YUYV422 | AV_PIX_FMT_YUYV422 | 0x28 | 3 | 2, 1 | 0, 0, 0 | 8, 8, 8 | 0, 8, 24 | 16, 32, 32 | 1, 1, 1 |
| 2 | RGB24 | AV_PIX_FMT_RGB24 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 8, 8, 8 | 0, 8, 16 | 24, 24, 24 | 1, 1, 1 |
| 3 | BGR24 | AV_PIX_FMT_BGR24 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 8, 8, 8 | 16, 8, 0 | 24, 24, 24 | 1, 1, 1 |
| 4 | YUV422P | AV_PIX_FMT_YUV422P | 0x48 | 3 | 2, 1 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 5 | YUV444P | AV_PIX_FMT_YUV444P | 0x48 | 3 | 1, 1 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 6 | YUV410P | AV_PIX_FMT_YUV410P | 0x48 | 3 | 4, 4 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 7 | YUV411P | AV_PIX_FMT_YUV411P | 0x48 | 3 | 4, 1 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 8 | GRAY8 | AV_PIX_FMT_GRAY8 | 0x40 | 1 | 0, 0 | 0 | 8 | 0 | 8 | 1 |
| 9 | MONOWHITE | AV_PIX_FMT_MONOWHITE | 0x40 | 1 | 0, 0 | 0 | 1 | 0 | 1 | 1 |
| 10 | MONOBLACK | AV_PIX_FMT_MONOBLACK | 0x40 | 1 | 0, 0 | 0 | 1 | 0 | 1 | 1 |
| 11 | PAL8 | AV_PIX_FMT_PAL8 | 0xc0 | 1 | 0, 0 | 0 | 8 | 0 | 8 | 1 |
| 12 | UYVY422 | AV_PIX_FMT_UYVY422 | 0x28 | 3 | 2, 1 | 0, 0, 0 | 8, 8, 8 | 8, 0, 16 | 16, 32, 32 | 1, 1, 1 |
| 13 | UYYVYY411 | AV_PIX_FMT_UYYVYY411 | 0x28 | 3 | 4, 1 | 0, 0, 0 | 8, 8, 8 | 8, 0, 24 | 24, 48, 48 | 2, 1, 1 |
| 14 | BGR8 | AV_PIX_FMT_BGR8 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 3, 3, 2 | 5, 2, 0 | 8, 8, 8 | 1, 1, 1 |
| 15 | BGR4 | AV_PIX_FMT_BGR4 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 1, 2, 1 | 3, 1, 0 | 4, 4, 4 | 1, 1, 1 |
| 16 | BGR4_BYTE | AV_PIX_FMT_BGR4_BYTE | 0x30 | 3 | 1, 1 | 0, 0, 0 | 1, 2, 1 | 7, 5, 4 | 8, 8, 8 | 1, 1, 1 |
| 17 | RGB8 | AV_PIX_FMT_RGB8 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 3, 3, 2 | 0, 3, 5 | 8, 8, 8 | 1, 1, 1 |
| 18 | RGB4 | AV_PIX_FMT_RGB4 | 0x30 | 3 | 1, 1 | 0, 0, 0 | 1, 2, 1 | 0, 1, 3 | 4, 4, 4 | 1, 1, 1 |
| 19 | RGB4_BYTE | AV_PIX_FMT_RGB4_BYTE | 0x30 | 3 | 1, 1 | 0, 0, 0 | 1, 2, 1 | 4, 5, 7 | 8, 8, 8 | 1, 1, 1 |
| 20 | NV12 | AV_PIX_FMT_NV12 | 0x68 | 3 | 2, 2 | 0, 1, 1 | 8, 8, 8 | 0, 0, 8 | 8, 16, 16 | 1, 1, 1 |
| 21 | NV21 | AV_PIX_FMT_NV21 | 0x68 | 3 | 2, 2 | 0, 1, 1 | 8, 8, 8 | 0, 8, 0 | 8, 16, 16 | 1, 1, 1 |
| 22 | ARGB | AV_PIX_FMT_ARGB | 0x34 | 4 | 1, 1 | 0, 0, 0, 0 | 8, 8, 8, 8 | 8, 16, 24, 0 | 32, 32, 32, 32 | 1, 1, 1, 1 |
| 23 | RGBA | AV_PIX_FMT_RGBA | 0x34 | 4 | 1, 1 | 0, 0, 0, 0 | 8, 8, 8, 8 | 0, 8, 16, 24 | 32, 32, 32, 32 | 1, 1, 1, 1 |
| 24 | ABGR | AV_PIX_FMT_ABGR | 0x34 | 4 | 1, 1 | 0, 0, 0, 0 | 8, 8, 8, 8 | 24, 16, 8, 0 | 32, 32, 32, 32 | 1, 1, 1, 1 |
| 25 | BGRA | AV_PIX_FMT_BGRA | 0x34 | 4 | 1, 1 | 0, 0, 0, 0 | 8, 8, 8, 8 | 16, 8, 0, 24 | 32, 32, 32, 32 | 1, 1, 1, 1 |
| 26 | GRAY16BE | AV_PIX_FMT_GRAY16BE | 0x42 | 1 | 0, 0 | 0 | 16 | 0 | 16 | 1 |
| 27 | GRAY16LE | AV_PIX_FMT_GRAY16LE | 0x41 | 1 | 0, 0 | 0 | 16 | 0 | 16 | 1 |
| 28 | YUV440P | AV_PIX_FMT_YUV440P | 0x48 | 3 | 1, 2 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 29 | YUVA420P | AV_PIX_FMT_YUVA420P | 0x4c | 4 | 2, 2 | 0, 1, 2, 3 | 8, 8, 8, 8 | 0, 0, 0, 0 | 8, 8, 8, 8 | 1, 1, 1, 1 |
| 30 | RGB48BE | AV_PIX_FMT_RGB48BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 16, 16, 16 | 0, 16, 32 | 48, 48, 48 | 1, 1, 1 |
| 31 | RGB48LE | AV_PIX_FMT_RGB48LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 16, 16, 16 | 0, 16, 32 | 48, 48, 48 | 1, 1, 1 |
| 32 | RGB565BE | AV_PIX_FMT_RGB565BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 5, 6, 5 | 0, 5, 11 | 16, 16, 16 | 1, 1, 1 |
| 33 | RGB565LE | AV_PIX_FMT_RGB565LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 5, 6, 5 | 0, 5, 11 | 16, 16, 16 | 1, 1, 1 |
| 34 | RGB555BE | AV_PIX_FMT_RGB555BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 5, 5, 5 | 1, 6, 11 | 16, 16, 16 | 1, 1, 1 |
| 35 | RGB555LE | AV_PIX_FMT_RGB555LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 5, 5, 5 | 1, 6, 11 | 16, 16, 16 | 1, 1, 1 |
| 36 | BGR565BE | AV_PIX_FMT_BGR565BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 5, 6, 5 | 11, 5, 0 | 16, 16, 16 | 1, 1, 1 |
| 37 | BGR565LE | AV_PIX_FMT_BGR565LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 5, 6, 5 | 11, 5, 0 | 16, 16, 16 | 1, 1, 1 |
| 38 | BGR555BE | AV_PIX_FMT_BGR555BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 5, 5, 5 | 11, 6, 1 | 16, 16, 16 | 1, 1, 1 |
| 39 | BGR555LE | AV_PIX_FMT_BGR555LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 5, 5, 5 | 11, 6, 1 | 16, 16, 16 | 1, 1, 1 |
| 40 | YUV420P16LE | AV_PIX_FMT_YUV420P16LE | 0x49 | 3 | 2, 2 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 41 | YUV420P16BE | AV_PIX_FMT_YUV420P16BE | 0x4a | 3 | 2, 2 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 42 | YUV422P16LE | AV_PIX_FMT_YUV422P16LE | 0x49 | 3 | 2, 1 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 43 | YUV422P16BE | AV_PIX_FMT_YUV422P16BE | 0x4a | 3 | 2, 1 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 44 | YUV444P16LE | AV_PIX_FMT_YUV444P16LE | 0x49 | 3 | 1, 1 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 45 | YUV444P16BE | AV_PIX_FMT_YUV444P16BE | 0x4a | 3 | 1, 1 | 0, 1, 2 | 16, 16, 16 | 0, 0, 0 | 16, 16, 16 | 1, 1, 1 |
| 46 | RGB444BE | AV_PIX_FMT_RGB444BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 4, 4, 4 | 4, 8, 12 | 16, 16, 16 | 1, 1, 1 |
| 47 | RGB444LE | AV_PIX_FMT_RGB444LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 4, 4, 4 | 4, 8, 12 | 16, 16, 16 | 1, 1, 1 |
| 48 | BGR444BE | AV_PIX_FMT_BGR444BE | 0x32 | 3 | 1, 1 | 0, 0, 0 | 4, 4, 4 | 12, 8, 4 | 16, 16, 16 | 1, 1, 1 |
| 49 | BGR444LE | AV_PIX_FMT_BGR444LE | 0x31 | 3 | 1, 1 | 0, 0, 0 | 4, 4, 4 | 12, 8, 4 | 16, 16, 16 | 1, 1, 1 |
| 50 | Y400A | AV_PIX_FMT_GRAY8A | 0x24 | 2 | 0, 0 | 0, 0 | 8, 8 | 0, 8 | 16, 16 | 1, 1 |
| 51 | YUVJ420P | AV_PIX_FMT_YUVJ420P | 0x48 | 3 | 2, 2 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 52 | YUVJ422P | AV_PIX_FMT_YUVJ422P | 0x48 | 3 | 2, 1 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 53 | YUVJ444P | AV_PIX_FMT_YUVJ444P | 0x48 | 3 | 1, 1 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 54 | YUVJ440P | AV_PIX_FMT_YUVJ440P | 0x48 | 3 | 1, 2 | 0, 1, 2 | 8, 8, 8 | 0, 0, 0 | 8, 8, 8 | 1, 1, 1 |
| 55 | YUV420P9 | AV_PIX_FMT_YUV420P9LE | 0x49 | 3 | 2, 2 | 0, 1, 2 | 9, 9, 9 | 7, 7, 7 | 16, 16, 16 | 1, 1, 1 |
| 56 | YUV422P9 | AV_PIX_FMT_YUV422P9LE | 0x49 | 3 | 2, 1 | 0, 1, 2 | 9, 9, 9 | 7, 7, 7 | 16, 16, 16 | 1, 1, 1 |
| 57 | YUV444P9 | AV_PIX_FMT_YUV444P9LE | 0x49 | 3 | 1, 1 | 0, 1, 2 | 9, 9, 9 | 7, 7, 7 | 16, 16, 16 | 1, 1, 1 |
| 58 | YUV420P10 | AV_PIX_FMT_YUV420P10LE | 0x49 | 3 | 2, 2 | 0, 1, 2 | 10, 10, 10 | 6, 6, 6 | 16, 16, 16 | 1, 1, 1 |
| 59 | YUV422P10 | AV_PIX_FMT_YUV422P10LE | 0x49 | 3 | 2, 1 | 0, 1, 2 | 10, 10, 10 | 6, 6, 6 | 16, 16, 16 | 1, 1, 1 |
| 60 | YUV444P10 | AV_PIX_FMT_YUV444P10LE | 0x49 | 3 | 1, 1 | 0, 1, 2 | 10, 10, 10 | 6, 6, 6 | 16, 16, 16 | 1, 1, 1 |
)";

// One parsed line of the table. The five lists keep the order of the columns: plane, depth,
// offset, step and per-step, with one entry per component.
struct Row {
    int id = -1;
    std::string name;
    std::string ffmpeg;
    int flags = 0;
    int components = 0;
    std::vector<int> factors;
    std::vector<int> lists[5];
};

// Splits a cell such as "0, 8, 24" at its commas. stoi skips the blank after each comma, and
// throws on a part that is not a number, which fails the test instead of giving a wrong row.
std::vector<int> numbers(const std::string& cell) {
    std::vector<int> out;
    std::stringstream in(cell);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(std::stoi(part, nullptr, 0));
    return out;
}

// Strips blanks only: " YUV420P " has its first letter at 1 and its last at 7, so 7 characters are
// taken from 1. A cell of nothing but blanks gives an empty string.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    const size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<Row> parseTable() {
    std::vector<Row> rows;
    std::stringstream in(kTable);
    std::string line;
    while (std::getline(in, line)) {
        // The raw string opens with a line break, so the first line read is empty.
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        // Dropping the leading bar keeps the id in cell 0; otherwise an empty cell would come
        // first and shift all the others. The closing bar adds no cell, since nothing follows it.
        std::stringstream cellsIn(line.substr(1));
        std::string cell;
        while (std::getline(cellsIn, cell, '|'))
            cells.push_back(trim(cell));
        Row r;
        // at() throws when a line has too few cells, so a damaged row cannot be read past its end.
        r.id = std::stoi(cells.at(0));
        r.name = cells.at(1);
        r.ffmpeg = cells.at(2);
        // Flags are written in hexadecimal; stoi accepts the 0x prefix with base 16.
        r.flags = std::stoi(cells.at(3), nullptr, 16);
        r.components = std::stoi(cells.at(4));
        r.factors = numbers(cells.at(5));
        // Cells 6 to 10 hold the five lists, right after the factors in cell 5.
        for (int i = 0; i < 5; ++i)
            r.lists[i] = numbers(cells.at(6 + i));
        rows.push_back(r);
    }
    return rows;
}

// "AV_PIX_FMT_YUV420P9LE" -> FFmpeg's own lookup of "yuv420p9le"; a few symbols are
// spelt otherwise in FFmpeg's names.
AVPixelFormat ffmpegFormat(const std::string& symbol) {
    std::string name = symbol.substr(std::string("AV_PIX_FMT_").size());
    // The cast to unsigned char matters because tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::pair<const char*, const char*> spelt[] = {
        {"monowhite", "monow"}, {"monoblack", "monob"}, {"gray8a", "ya8"}};
    // At most one pair applies, as none of the replacement names is itself a name to be replaced:
    // "gray8a" becomes "ya8" and stays so.
    for (const auto& [symbolName, ffmpegName] : spelt)
        if (name == symbolName)
            name = ffmpegName;
    // An unknown name gives AV_PIX_FMT_NONE, which the caller checks before comparing anything
    // with it.
    return av_get_pix_fmt(name.c_str());
}

TEST(PixelFormatTable, EveryRowHoldsItsFieldsAndMapsToItsFFmpegFormat) {
    const std::vector<Row> rows = parseTable();
    // Guards the loop below: a parser that lost lines would otherwise pass with fewer rows
    // checked.
    ASSERT_EQ(rows.size(), 61u);
    for (const Row& r : rows) {
        // Adds the format's name to each failure inside the loop, as the checks themselves show
        // only numbers.
        SCOPED_TRACE(r.name);
        const TPixelFormatDescriptor* d = pixelFormatDescriptor(r.id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, r.name.c_str());
        EXPECT_EQ(d->flags, r.flags);
        EXPECT_EQ(d->componentCount, r.components);
        // Formats with one or two grey components have factors of 0, not 1, so code that divides
        // by a factor has to allow for that.
        EXPECT_EQ(d->horizontalFactor, r.factors.at(0));
        EXPECT_EQ(d->verticalFactor, r.factors.at(1));
        // The order must match that of the lists in Row, because the same index f picks from both.
        const uint8_t* fields[5] = {d->plane, d->depth, d->offset, d->step, d->perStep};
        for (int f = 0; f < 5; ++f) {
            // Has to stop the test on a mismatch, since the loop below indexes the list by
            // component.
            ASSERT_EQ(static_cast<int>(r.lists[f].size()), r.components) << "list " << f;
            for (int c = 0; c < 4; ++c) {
                // All four slots are checked, and the unused ones must be zero: GRAY8 has one
                // component, so slots 1 to 3 hold 0 in each list.
                const int want = c < r.components ? r.lists[f][c] : 0;
                EXPECT_EQ(fields[f][c], want) << "list " << f << " component " << c;
            }
        }
        const AVPixelFormat av = ffmpegFormat(r.ffmpeg);
        ASSERT_NE(av, AV_PIX_FMT_NONE) << r.ffmpeg;
        EXPECT_EQ(toAVPixelFormat(r.id), av);
        // With both directions checked for each row, no two ids can share one FFmpeg format.
        EXPECT_EQ(toPixelFormatId(av), r.id);
    }
}

// Ids run from 0 to 60, so -1 and 61 are the nearest values outside on either side, and 60 shows
// that the last row is still reached.
TEST(PixelFormatTable, IdsOutsideTheTableHaveNoDescriptorAndNoFFmpegFormat) {
    EXPECT_EQ(pixelFormatDescriptor(-1), nullptr);
    EXPECT_EQ(pixelFormatDescriptor(61), nullptr);
    EXPECT_NE(pixelFormatDescriptor(60), nullptr);
    EXPECT_EQ(toAVPixelFormat(-1), AV_PIX_FMT_NONE);
    EXPECT_EQ(toAVPixelFormat(61), AV_PIX_FMT_NONE);
    // The YUVJ formats keep ids of their own instead of being folded into the matching YUV ones.
    EXPECT_EQ(toPixelFormatId(AV_PIX_FMT_YUVJ420P), TPIX_FMT_YUVJ420P);
    EXPECT_EQ(toAVPixelFormat(51), AV_PIX_FMT_YUVJ420P);
}

TEST(PixelFormatTable, FormatsTheWidgetDoesNotKnowMapToNone) {
    // The list mixes real formats the table lacks, such as the big-endian forms of its 9 and 10
    // bit rows and the hardware formats, with numbers that are no format at all. The latter, like
    // 100000 and -7, must give TPIX_FMT_NONE too.
    for (int f : std::initializer_list<int>{
             AV_PIX_FMT_NONE, AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_YUV420P9BE, AV_PIX_FMT_YUV420P10BE,
             AV_PIX_FMT_CUDA, AV_PIX_FMT_VAAPI, AV_PIX_FMT_P010LE, AV_PIX_FMT_NB, 100000, -7})
        EXPECT_EQ(toPixelFormatId(f), TPIX_FMT_NONE) << f;
}

TEST(PixelFormatTable, EveryFFmpegFormatRoundTripsOrIsUnknown) {
    std::set<int> ids;
    // Walks FFmpeg's descriptors from the first until null, so formats that a newer FFmpeg adds
    // are covered without a change here.
    for (const AVPixFmtDescriptor* d = av_pix_fmt_desc_next(nullptr); d;
         d = av_pix_fmt_desc_next(d)) {
        const AVPixelFormat f = av_pix_fmt_desc_get_id(d);
        const int id = toPixelFormatId(f);
        // Unknown formats are passed over here; the count at the end makes sure that none of the
        // table's own formats was skipped this way.
        if (id == TPIX_FMT_NONE)
            continue;
        EXPECT_EQ(toAVPixelFormat(id), f) << d->name;
        ids.insert(id);
    }
    // The set keeps distinct ids, so two formats mapping to one id would leave it short of 61.
    EXPECT_EQ(ids.size(), 61u);
}

// One row per case: the format's id and the bits expected for each plane, whose number is the size
// of the list.
struct PlaneBitsCase {
    const char* name;
    int id;
    std::vector<int> bits;
};

class PlaneBits : public ::testing::TestWithParam<PlaneBitsCase> {};

// A plane counts once however many components lie in it. NV12 has planes 0, 1, 1 and steps 8, 16,
// 16, which gives 8 and 16; YUYV422 has all three components in plane 0 with steps 16, 32, 32, and
// only the first counts, giving 16.
TEST_P(PlaneBits, ListsEachPlaneOnceWithTheStepOfItsFirstComponent) {
    const PlaneBitsCase& c = GetParam();
    // Starting from -1 makes an entry that planeBits counted but did not write fail the
    // comparison.
    int bits[4] = {-1, -1, -1, -1};
    const int n = planeBits(pixelFormatDescriptor(c.id), bits);
    // Stops before the loop when the counts differ, so c.bits is never read past its end.
    ASSERT_EQ(n, static_cast<int>(c.bits.size()));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(bits[i], c.bits[i]) << "plane " << i;
}

// The case names become part of the test names, where googletest accepts only letters, digits and
// underscores. The last case has no descriptor and must count no planes.
INSTANTIATE_TEST_SUITE_P(
    Formats, PlaneBits,
    ::testing::Values(PlaneBitsCase{"yuv420p_three_byte_planes", TPIX_FMT_YUV420P, {8, 8, 8}},
                      PlaneBitsCase{"yuyv422_one_packed_plane", TPIX_FMT_YUYV422, {16}},
                      PlaneBitsCase{"nv12_luma_and_interleaved_chroma", TPIX_FMT_NV12, {8, 16}},
                      PlaneBitsCase{"nv21_luma_and_interleaved_chroma", TPIX_FMT_NV21, {8, 16}},
                      PlaneBitsCase{"bgr24_one_plane", TPIX_FMT_BGR24, {24}},
                      PlaneBitsCase{"yuva420p_four_planes", TPIX_FMT_YUVA420P, {8, 8, 8, 8}},
                      PlaneBitsCase{"gray_with_alpha_packed", TPIX_FMT_Y400A, {16}},
                      PlaneBitsCase{"monowhite_one_bit", TPIX_FMT_MONOWHITE, {1}},
                      PlaneBitsCase{"yuv444p10_two_byte_planes", TPIX_FMT_YUV444P10, {16, 16, 16}},
                      PlaneBitsCase{"no_descriptor", TPIX_FMT_NONE, {}}),
    [](const ::testing::TestParamInfo<PlaneBitsCase>& info) { return info.param.name; });

} // namespace
