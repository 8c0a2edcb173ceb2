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

// The window centred on the screen, each product truncated toward zero.
QRect windowRect(const QRect& screen, double zoom, int width, int height);
// A label's place inside the window, each product truncated toward zero.
QRect scaledRect(const QRect& rect, double zoom);

} // namespace FwSplashLayout
