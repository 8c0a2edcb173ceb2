#include "FwSplashScreenLayout.h"

#include "FwXmlUtil.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>
#include <limits>

namespace FwSplashLayout {

namespace {

int number(const QString& text) {
    return text.toInt(); // 0 when it does not parse
}

// A rectangle whose far edges stay within int: sizes from the file can be anything.
QRect boundedRect(int x, int y, int width, int height) {
    const auto length = [](int start, int size) {
        return std::min(size, std::numeric_limits<int>::max() - std::max(start, 0));
    };
    return QRect(x, y, length(x, width), length(y, height));
}

Label readLabel(const QDomElement& parent, const char* name) {
    const QDomElement element = parent.firstChildElement(QLatin1String(name));
    Label label;
    label.rect = boundedRect(number(element.attribute(QStringLiteral("x"))),
                             number(element.attribute(QStringLiteral("y"))),
                             number(element.attribute(QStringLiteral("width"))),
                             number(element.attribute(QStringLiteral("height"))));
    label.halign = element.attribute(QStringLiteral("halign"));
    label.valign = element.attribute(QStringLiteral("valign"));
    label.color = element.attribute(QStringLiteral("color"));
    return label;
}

// Truncated toward zero; a value outside int (a huge size times the zoom) saturates
// rather than being undefined.
int trunc(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

bool parse(const QByteArray& bytes, Layout* layout) {
    QDomDocument doc;
    if (!fwxml::setContent(doc, bytes))
        return false;
    // The layout is the first child node of the document element; a comment or text
    // there leaves every element unfound.
    const QDomElement root = doc.documentElement().firstChild().toElement();
    layout->width = number(root.firstChildElement(QStringLiteral("Width")).text());
    layout->height = number(root.firstChildElement(QStringLiteral("Height")).text());
    layout->message = readLabel(root, "Message");
    layout->version = readLabel(root, "Version");
    layout->copyRight = readLabel(root, "CopyRight");
    return true;
}

QRect windowRect(const QRect& screen, double zoom, int width, int height) {
    const int cx = (screen.left() + screen.right()) / 2;
    const int cy = (screen.top() + screen.bottom()) / 2;
    return QRect(trunc(cx - zoom * width * 0.5), trunc(cy - zoom * height * 0.5),
                 trunc(zoom * width), trunc(zoom * height));
}

QRect fitInto(const QRect& window, const QRect& available) {
    if (available.isEmpty())
        return window;
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    // Only a window that sticks out moves; one inside keeps its centred place.
    const auto inside = [](long long start, int length, int areaStart, int areaLength) {
        const long long last = (long long)areaStart + areaLength - std::max(length, 0);
        return int(std::clamp<long long>(start, areaStart, std::max<long long>(last, areaStart)));
    };
    return QRect(inside(window.x(), width, available.x(), available.width()),
                 inside(window.y(), height, available.y(), available.height()), width, height);
}

QRect scaledRect(const QRect& rect, double zoom) {
    return boundedRect(trunc(zoom * rect.x()), trunc(zoom * rect.y()), trunc(zoom * rect.width()),
                       trunc(zoom * rect.height()));
}

} // namespace FwSplashLayout
