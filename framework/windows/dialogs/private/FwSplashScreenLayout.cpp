#include "FwSplashScreenLayout.h"

#include "FwXmlUtil.h"

#include <QDomDocument>
#include <QDomElement>

namespace FwSplashLayout {

namespace {

int number(const QString& text) {
    return text.toInt(); // 0 when it does not parse
}

Label readLabel(const QDomElement& parent, const char* name) {
    const QDomElement element = parent.firstChildElement(QLatin1String(name));
    Label label;
    label.rect = QRect(number(element.attribute(QStringLiteral("x"))),
                       number(element.attribute(QStringLiteral("y"))),
                       number(element.attribute(QStringLiteral("width"))),
                       number(element.attribute(QStringLiteral("height"))));
    label.halign = element.attribute(QStringLiteral("halign"));
    label.valign = element.attribute(QStringLiteral("valign"));
    label.color = element.attribute(QStringLiteral("color"));
    return label;
}

int trunc(double value) {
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

QRect scaledRect(const QRect& rect, double zoom) {
    return QRect(trunc(zoom * rect.x()), trunc(zoom * rect.y()), trunc(zoom * rect.width()),
                 trunc(zoom * rect.height()));
}

} // namespace FwSplashLayout
