#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

// The arithmetic of the colour dialog's grids, field and strip, kept apart from the
// widgets so that it can be checked on its own.
namespace FwColorMath {

constexpr int kStandardCount = 48;
constexpr int kCustomCount = 16;
constexpr int kStandardRows = 6;
constexpr int kCustomRows = 2;
constexpr int kGridColumns = 8;
constexpr int kCellWidth = 28;
constexpr int kCellHeight = 24;

// Entry index of the standard table: green outermost, then red, then blue.
QRgb standardEntry(int index);

// Cells are numbered column by column.
inline int cellEntry(int row, int column, int rows) {
    return row + column * rows;
}
QRect cellRect(int row, int column, int columns, bool rightToLeft);
// The row or column under a coordinate, -1 outside the grid.
int rowAt(int y, int rows);
int columnAt(int x, int columns, bool rightToLeft);

struct HueSat {
    int hue;
    int sat;
};
// The hue and saturation a point of the field's contents means (not clamped).
HueSat pickerHueSatAt(const QPoint& point, const QSize& contents);
// Where the cross of a hue and saturation sits in the field's contents.
QPoint pickerCrossAt(int hue, int sat, const QSize& contents);
int clampHue(int hue);
int clampByte(int value);

// The value a y coordinate of the strip means (not clamped), and where a value sits.
int stripValueAt(int y, int height);
int stripYOf(int value, int height);

// Desktops too small for the grids.
bool isSmallDesktop(const QSize& desktop);

} // namespace FwColorMath
