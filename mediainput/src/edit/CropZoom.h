// Geometry for showing a (cropped) source frame inside a destination frame.
#pragma once

#include "EditConf.h"

// Adjusts the request in place (even x and y, pan-and-scan crops) and returns the pads
// in destination pixels: left, top, right, bottom.
void cropZoomGeometry(CICropAndZoom& request, const _vfd& src, const _vfd& dst, double pads[4]);
