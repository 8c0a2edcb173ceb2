#include "FwChromeRules.h"

#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace FwChrome {

QString marginsText(const Margins& m) {
    return QStringLiteral("%1,%2,%3,%4").arg(m.top).arg(m.right).arg(m.bottom).arg(m.left);
}

bool parseMarginsText(const QString& text, const Margins& current, Margins* result) {
    if (text.isEmpty() || text == marginsText(current))
        return false;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    result->top = parts.at(0).toInt();
    result->right = parts.at(1).toInt();
    result->bottom = parts.at(2).toInt();
    result->left = parts.at(3).toInt();
    return true;
}

QVector<Slice> nineSlices(const QSize& source, const QSize& target, const Margins& m) {
    const int L = m.left, T = m.top, R = m.right, B = m.bottom;
    const int w = target.width(), h = target.height();
    const int mw = source.width(), mh = source.height();
    const Slice all[] = {
        // corners
        {{0, 0, L, T}, {0, 0, L, T}},
        {{w - R, 0, R, T}, {mw - R, 0, R, T}},
        {{0, h - B, L, B}, {0, mh - B, L, B}},
        {{w - R, h - B, R, B}, {mw - R, mh - B, R, B}},
        // edges
        {{L, 0, w - L - R, T}, {L, 0, mw - L - R, T}},
        {{0, T, L, h - T - B}, {0, T, L, mh - T - B}},
        {{w - R, T, R, h - T - B}, {mw - R, T, R, mh - T - B}},
        {{L, h - B, w - L - R, B}, {L, mh - B, mw - L - R, B}},
        // centre
        {{L, T, w - L - R, h - T - B}, {L, T, mw - L - R, mh - T - B}},
    };
    QVector<Slice> slices;
    for (const Slice& s : all) {
        if (s.target.width() > 0 && s.target.height() > 0 && s.source.width() > 0 &&
            s.source.height() > 0)
            slices.append(s);
    }
    return slices;
}

bool hasResizeZones(bool resizeFrame, int windowFlags, const QSize& minimum, const QSize& maximum) {
    return resizeFrame && (windowFlags & kFlagMaximizeButton) && minimum != maximum;
}

namespace {
bool near(int v, int edge, int margin) {
    return edge - margin <= v && v <= edge + margin;
}
} // namespace

int hitTestDragMode(const QPoint& p, const QSize& window, const Margins& resize, bool resizeZones) {
    const int x = p.x(), y = p.y();
    const int right = window.width() - 1, bottom = window.height() - 1;
    if (resizeZones) {
        const bool nearLeft = near(x, 0, resize.left);
        const bool nearTop = near(y, 0, resize.top);
        const bool nearRight = near(x, right, resize.right);
        const bool nearBottom = near(y, bottom, resize.bottom);
        if (nearLeft && nearTop)
            return kDragLeft | kDragTop;
        if (nearLeft && nearBottom)
            return kDragLeft | kDragBottom;
        if (nearRight && nearTop)
            return kDragTop | kDragRight;
        if (nearRight && nearBottom)
            return kDragRight | kDragBottom;
        const bool insideX = 0 < x && x < right;
        const bool insideY = 0 < y && y < bottom;
        if (insideX && nearTop)
            return kDragTop;
        if (insideY && nearLeft)
            return kDragLeft;
        if (insideX && nearBottom)
            return kDragBottom;
        if (insideY && nearRight)
            return kDragRight;
    }
    const bool inside = 0 <= x && x <= right && 0 <= y && y <= bottom;
    return inside ? kDragMove : kDragNone;
}

bool dragCursorShape(int mode, Qt::CursorShape* shape) {
    switch (mode) {
    case kDragLeft:
    case kDragRight:
        *shape = Qt::SizeHorCursor;
        return true;
    case kDragTop:
    case kDragBottom:
        *shape = Qt::SizeVerCursor;
        return true;
    case kDragLeft | kDragTop:
    case kDragRight | kDragBottom:
        *shape = Qt::SizeFDiagCursor;
        return true;
    case kDragTop | kDragRight:
    case kDragLeft | kDragBottom:
        *shape = Qt::SizeBDiagCursor;
        return true;
    default:
        return false;
    }
}

namespace {

// The left edge follows the cursor; at a size limit the right edge stays where it was.
void leftEdge(int nx, const DragStart& s, int minW, int maxW, int* x, int* w) {
    const int ox = s.origin.x(), w0 = s.size.width();
    if (nx >= ox + w0 - minW) {
        *x = ox + w0 - minW;
        *w = minW;
    } else if (nx <= ox + w0 - maxW) {
        *x = ox + w0 - maxW;
        *w = maxW;
    } else {
        *x = nx;
        *w = w0 + s.press.x() - nx;
    }
}

void topEdge(int ny, const DragStart& s, int minH, int maxH, int* y, int* h) {
    const int oy = s.origin.y(), h0 = s.size.height();
    if (ny >= oy + h0 - minH) {
        *y = oy + h0 - minH;
        *h = minH;
    } else if (ny <= oy + h0 - maxH) {
        *y = oy + h0 - maxH;
        *h = maxH;
    } else {
        *y = ny;
        *h = h0 + s.press.y() - ny;
    }
}

} // namespace

QRect dragGeometry(int mode, const QPoint& n, const DragStart& s, const QSize& minimum,
                   const QSize& maximum) {
    const QPoint o = s.origin, p = s.press;
    const int w0 = s.size.width(), h0 = s.size.height();
    int x = o.x(), y = o.y(), w = w0, h = h0;
    switch (mode) {
    case kDragMove:
        return QRect(o + (s.current - p), s.size);
    case kDragRight:
        w = w0 + n.x() - p.x();
        break;
    case kDragBottom:
        h = h0 + n.y() - p.y();
        break;
    case kDragRight | kDragBottom:
        w = w0 + n.x() - p.x();
        h = h0 + n.y() - p.y();
        break;
    case kDragLeft:
        leftEdge(n.x(), s, minimum.width(), maximum.width(), &x, &w);
        break;
    case kDragTop:
        topEdge(n.y(), s, minimum.height(), maximum.height(), &y, &h);
        break;
    case kDragLeft | kDragTop: {
        // No maximum applies to this corner.
        const bool a = n.x() < o.x() + w0 - minimum.width();
        const bool b = n.y() < o.y() + h0 - minimum.height();
        if (a) {
            x = n.x();
            w = w0 + p.x() - n.x();
        } else {
            x = o.x() + w0 - minimum.width();
            w = minimum.width();
        }
        if (b) {
            y = n.y();
            h = h0 + p.y() - n.y();
        } else {
            y = o.y() + h0 - minimum.height();
            h = minimum.height();
        }
        break;
    }
    case kDragTop | kDragRight:
        w = w0 + n.x() - p.x();
        topEdge(n.y(), s, minimum.height(), maximum.height(), &y, &h);
        break;
    case kDragLeft | kDragBottom:
        h = h0 + n.y() - p.y();
        leftEdge(n.x(), s, minimum.width(), maximum.width(), &x, &w);
        break;
    default:
        return QRect();
    }
    return QRect(x, y, w, h);
}

QPoint clampDragPoint(int mode, const QPoint& p, const QRect& screen, const QRect& available) {
    if ((mode != kDragMove || screen.contains(p)) && !available.contains(p)) {
        return QPoint(qBound(available.left(), p.x(), available.right()),
                      qBound(available.top(), p.y(), available.bottom()));
    }
    return p;
}

QPoint centredPosition(const QRect& reference, const QSize& dialog, const QRect& available) {
    const int w = dialog.width(), h = dialog.height();
    int x = reference.x() + (reference.width() - w) / 2;
    int y = reference.y() + (reference.height() - h) / 2;
    if (y + h > available.bottom())
        y = available.bottom() - h;
    if (y < available.top())
        y = available.top();
    if (x + w > available.right())
        x = available.right() - w;
    if (x < available.left())
        x = available.left();
    return QPoint(x, y);
}

ButtonSkinFlags buttonSkinFlags(int windowFlags) {
    const bool min = windowFlags & kFlagMinimizeButton;
    const bool max = windowFlags & kFlagMaximizeButton;
    const bool close = windowFlags & kFlagCloseButton;
    ButtonSkinFlags f;
    if (!min && !max && !close)
        return f;
    f.changed = true;
    const QString first = QStringLiteral("2"), middle = QStringLiteral("0"),
                  last = QStringLiteral("1"), only = QStringLiteral("3");
    if (min) {
        f.minimize = (max || close) ? first : only;
        // With close but no maximise hint, the hidden maximise place still counts as middle.
        if (close)
            f.maximize = middle;
        else if (max)
            f.maximize = last;
        f.close = close ? last : QString();
    } else if (max) {
        f.maximize = close ? first : only;
        f.close = close ? last : QString();
    } else {
        f.close = only;
    }
    return f;
}

QString singleButtonFlag(int windowFlags) {
    return (windowFlags & (kFlagMinimizeButton | kFlagMaximizeButton)) ? QString()
                                                                       : QStringLiteral("1");
}

SystemMenuState systemMenuState(bool minimized, bool maximized, int windowFlags) {
    const bool hasMax = windowFlags & kFlagMaximizeButton;
    SystemMenuState s;
    s.restore = maximized || minimized;
    s.move = !(minimized || maximized);
    s.size = !(minimized || maximized || (windowFlags & kFlagFixedSizeDialog) || !hasMax);
    s.minimize = !minimized && (windowFlags & kFlagMinimizeButton);
    s.maximize = !((maximized && !minimized) || !hasMax);
    s.close = windowFlags & kFlagCloseButton;
    return s;
}

void repolish(QWidget* widget, bool withDescendants) {
    if (!widget)
        return;
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    if (withDescendants) {
        const QList<QWidget*> children = widget->findChildren<QWidget*>();
        for (QWidget* child : children) {
            child->style()->unpolish(child);
            child->style()->polish(child);
        }
    }
    widget->update();
}

void setStyledProperty(QWidget* widget, const char* name, const QVariant& value,
                       bool withDescendants) {
    widget->setProperty(name, value);
    if (widget->testAttribute(Qt::WA_WState_Polished))
        repolish(widget, withDescendants);
}

} // namespace FwChrome
