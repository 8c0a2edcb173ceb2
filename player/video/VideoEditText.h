#pragma once

// The texts the video editor is built from: the watermark picture's input description
// and the filter graph that lays it over the picture.

#include <string>

struct AVWaterMark;

namespace mpvideo {

// "normal=raw:ffmpeg[,crop:...],fn:file:<path>" with every "," of the path behind a
// backslash. Built whole, however long the path grows.
std::string watermarkDescription(const AVWaterMark& mark);

// The overlay of input "i1" on "i0" at the watermark's place; transparency (clamped to
// 0..100) goes through an alpha table.
std::string watermarkOverlayText(const AVWaterMark& mark);

// The whole graph: the overlay (when the watermark opened) then planar YUV 4:2:0.
std::string editorFilterText(const AVWaterMark* mark);

// Transparency as the filter texts use it.
int clampedTransparency(int transparency);

} // namespace mpvideo
