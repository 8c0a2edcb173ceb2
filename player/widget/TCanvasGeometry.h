#pragma once

// The arithmetic of the video canvases, free of any GL call: the tiling of the legacy
// canvas, the display size of a picture and where it lands in the widget.

#include <vector>

// One run of one axis of a tile: which source texels it takes, how large its texture is,
// where it is drawn and which texture coordinates it shows.
struct TTileSpan {
    int sourceStart = 0;
    int textureSize = 0; // a power of two
    int used = 0;        // texels of the texture that hold picture data
    int destStart = 0;
    int destEnd = 0;
    double texStart = 0;
    double texEnd = 0;
};

// Spans for n pixels with textures of at most maxSize texels; neighbours overlap by 2
// source pixels so that linear filtering never reads past a tile. n of 0 gives one empty
// span.
std::vector<TTileSpan> layoutTiles(int n, int maxSize);

// The picture's display size: its width scaled by the pixel aspect num/den (no change
// when den or the ratio is 0). False when the picture has no size.
bool displaySize(int width, int height, int aspectNum, int aspectDen, int* displayWidth,
                 int* displayHeight);

struct TViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the display aspect centred in a widget of widgetWidth x
// widgetHeight (device pixels), each value rounded.
TViewRect viewRect(int displayWidth, int displayHeight, int widgetWidth, int widgetHeight);
