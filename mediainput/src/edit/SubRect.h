// Blending of palettised subtitle rectangles into 32-bit pictures.
#pragma once

#include <cstdint>

struct AVSubtitleRect;

// picture: width by height pixels of blue, green, red, alpha bytes, lineSize bytes a row.
// Rectangles that stick out are moved in where they can be and always clipped.
void blendSubRect(uint8_t* picture, int lineSize, int width, int height,
                  const AVSubtitleRect& rect);
