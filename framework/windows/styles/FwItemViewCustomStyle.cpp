#include "FwItemViewCustomStyle.h"

#include "Framework.h"

#include <QCommonStyle>
#include <QStyleFactory>
#include <QWidget>

FwItemViewCustomStyle::FwItemViewCustomStyle(QStyle* base) : QProxyStyle(base) {}

FwItemViewCustomStyle::~FwItemViewCustomStyle() = default;

void FwItemViewCustomStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                          QPainter* painter, const QWidget* widget) const {
    if (element == QStyle::PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

FwCustomStyleNoEtch::FwCustomStyleNoEtch(QStyle* base) : QProxyStyle(base) {}

FwCustomStyleNoEtch::~FwCustomStyleNoEtch() = default;

void FwCustomStyleNoEtch::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                       const QPalette& palette, bool enabled, const QString& text,
                                       QPalette::ColorRole textRole) const {
    const bool etchedRole = textRole == QPalette::WindowText || textRole == QPalette::Text ||
                            textRole == QPalette::ButtonText;
    if (enabled || text.isEmpty() || !etchedRole) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    // Styles that etch disabled text draw the shadow in the Light colour: make it invisible.
    QPalette plain(palette);
    plain.setBrush(QPalette::All, QPalette::Light, QBrush(QColor(0, 0, 0, 0)));
    QProxyStyle::drawItemText(painter, rect, flags, plain, enabled, text, textRole);
}

bool Framework::customizeWidgetStyle(QWidget* widget) {
    QStyle* platform = platformStyle();
    if (!widget || !qobject_cast<QCommonStyle*>(platform))
        return false;
    // One new style per call, as each widget may outlive another's; QStyleFactory names
    // its styles by their keys, so the platform's key makes a twin of it.
    QStyle* base = QStyleFactory::create(platform->objectName());
    widget->setStyle(new FwItemViewCustomStyle(base));
    return true;
}

void Framework::customStyleNoEtchWin8(QWidget* widget) {
    static FwCustomStyleNoEtch* shared = new FwCustomStyleNoEtch();
    if (m_bWin8 && widget)
        widget->setStyle(shared);
}
