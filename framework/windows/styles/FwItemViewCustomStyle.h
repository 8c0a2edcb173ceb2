#pragma once

#include "FwExport.h"

#include <QProxyStyle>

// The platform's style without the dotted focus rectangle around the current item.
// Linux has no family of Windows styles to pick a base from, so this wraps a fresh
// instance of whatever style the application started with.
class FW_API FwItemViewCustomStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of base; a null base wraps the application's current style.
    explicit FwItemViewCustomStyle(QStyle* base = nullptr);
    ~FwItemViewCustomStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Draws the text of disabled widgets without the embossed light shadow that some
// styles paint under it.
class FW_API FwCustomStyleNoEtch : public QProxyStyle {
    Q_OBJECT
public:
    // The shared instance wraps the application's style; tests hand a base of their own.
    explicit FwCustomStyleNoEtch(QStyle* base = nullptr);
    ~FwCustomStyleNoEtch() override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
};
