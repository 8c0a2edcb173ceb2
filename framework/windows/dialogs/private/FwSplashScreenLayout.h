#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

// The layout file of the splash window, read and scaled apart from the window.
namespace FwSplashLayout {

struct Label {
    QRect rect; // pixels at 96 DPI
    QString halign;
    QString valign;
    QString color;
};

struct Layout {
    int width = 0; // pixels at 96 DPI
    int height = 0;
    Label message;
    Label version;
    Label copyRight;
};

// Reads the file's text; false when it is no XML document (or one unsafe to parse).
// Missing elements, attributes and numbers read as 0 and empty texts.
bool parse(const QByteArray& bytes, Layout* layout);

// The window centred on the screen, each product truncated toward zero (a product
// beyond the range of int saturates).
QRect windowRect(const QRect& screen, double zoom, int width, int height);
// The window no larger than the screen's free area and moved inside it: a layout file
// of a few bytes must not ask for a window buffer of gigabytes.
QRect fitInto(const QRect& window, const QRect& available);
// A label's place inside the window, each product truncated toward zero.
QRect scaledRect(const QRect& rect, double zoom);

} // namespace FwSplashLayout
