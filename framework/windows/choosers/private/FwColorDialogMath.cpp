/*
 * Converts between pixels and colours for the grids, the hue and saturation field and the value
 * strip. The mappings to a colour and back use integer division, so a round trip can be off by a
 * step. Positions outside the field or strip give values out of range, which callers clamp.
 */
#include "FwColorDialogMath.h"

#include <algorithm>

namespace FwColorMath {

namespace {
// A field or strip shrunk to a line would divide by zero; one pixel is the least span.
int span(int extent) {
    return std::max(1, extent);
}
} // namespace

QRgb standardEntry(int index) {
    if (index < 0 || index >= kStandardCount)
        return 0xffffffff;
    // Index 17 gives blue 2, red 1 and green 1, so qRgb(85, 85, 255).
    const int b = index % 3;
    const int r = (index / 3) % 4;
    const int g = index / 12;
    return qRgb(r * 255 / 3, g * 255 / 3, b * 255 / 2);
}

QRect cellRect(int row, int column, int columns, bool rightToLeft) {
    const int x = rightToLeft ? (columns - column - 1) * kCellWidth : column * kCellWidth;
    return QRect(x, row * kCellHeight, kCellWidth, kCellHeight);
}

int rowAt(int y, int rows) {
    // Tested before dividing, because -5 / 24 is 0 and would pass for the first row.
    if (y < 0)
        return -1;
    const int row = y / kCellHeight;
    return row < rows ? row : -1;
}

int columnAt(int x, int columns, bool rightToLeft) {
    if (x < 0)
        return -1;
    int column = x / kCellWidth;
    if (column >= columns)
        return -1;
    if (rightToLeft)
        column = columns - column - 1;
    return column;
}

HueSat pickerHueSatAt(const QPoint& point, const QSize& contents) {
    return {360 - point.x() * 360 / span(contents.width() - 1),
            255 - point.y() * 255 / span(contents.height() - 1)};
}

QPoint pickerCrossAt(int hue, int sat, const QSize& contents) {
    return QPoint((360 - hue) * (contents.width() - 1) / 360,
                  (255 - sat) * (contents.height() - 1) / 255);
}

int clampHue(int hue) {
    return std::clamp(hue, 0, 359);
}

int clampByte(int value) {
    return std::clamp(value, 0, 255);
}

int stripValueAt(int y, int height) {
    // At height 209 the divisor is 200, so y 4 gives 255 and y 204 gives 0.
    return 255 - (y - 4) * 255 / span(height - 9);
}

int stripYOf(int value, int height) {
    return 4 + (255 - value) * (height - 9) / 255;
}

bool isSmallDesktop(const QSize& desktop) {
    return desktop.width() < 480 || desktop.height() < 350;
}

} // namespace FwColorMath
