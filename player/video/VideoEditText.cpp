/*
 * Builds the option strings for a watermark input and for the filter graph that blends it in and
 * converts the result to planar 4:2:0. editorFilterText appends the format step to
 * watermarkOverlayText, or uses that step alone without a watermark.
 */
#include "video/VideoEditText.h"

#include "EditConf.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <charconv>
#include <cstring>

namespace mpvideo {

namespace {

std::string decimal(int value) {
    return std::to_string(value);
}

// One decimal, always with a point whatever locale the host set.
std::string oneDecimal(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 1);
    return std::string(buf, res.ptr);
}

std::string yuv420pName() {
    return av_get_pix_fmt_name(AV_PIX_FMT_YUV420P);
}

} // namespace

int clampedTransparency(int transparency) {
    return std::clamp(transparency, 0, 100);
}

std::string watermarkDescription(const AVWaterMark& mark) {
    std::string text = "normal=raw:ffmpeg";
    if (mark.width != 0) {
        const std::string w = decimal(mark.width), h = decimal(mark.height);
        text += ",crop:0:0:0:0:" + w + ":" + h + ":" + w + ":" + h + ":0";
    }
    // Stock FFmpeg has no Unicode file protocol of its own; paths here are UTF-8 already.
    text += ",fn:file:";
    // The length is bounded by the field, so a path that fills it without a terminator is not read
    // past its end. "a,b.png" comes out as "a\,b.png".
    const size_t n = strnlen(mark.path, sizeof(mark.path));
    for (size_t i = 0; i < n; ++i) {
        if (mark.path[i] == ',')
            text += '\\';
        text += mark.path[i];
    }
    return text;
}

std::string watermarkOverlayText(const AVWaterMark& mark) {
    const int transparency = clampedTransparency(mark.transparency);
    const std::string place = decimal(mark.x) + ":" + decimal(mark.y) + " ";
    if (transparency < 1)
        return "[i0] [i1] overlay=" + place;
    // The divisor grows with transparency: 1 gives 100/100 = 1.0, 50 gives 100/51 = "2.0" and 100
    // gives 100/1 = "100.0". Counting from 101 keeps it from reaching zero.
    return "[i1] format=rgba,lutrgb=a=val/" + oneDecimal(100.0 / (101 - transparency)) +
           " [over_o]; [i0] [over_o] overlay=" + place;
}

std::string editorFilterText(const AVWaterMark* mark) {
    if (mark)
        return watermarkOverlayText(*mark) + ", format=" + yuv420pName() + " ";
    return "[i0] format=" + yuv420pName() + " ";
}

} // namespace mpvideo
