#pragma once

// The rules of the frameless chrome as plain functions, so that the widgets only wire
// them to events: margin texts, the nine-slice of skin images, the drag hit test and
// geometry, the cursor clamp, dialog centring, the caption's button flags and the
// enable table of the system menu.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <Qt>

class QWidget;

namespace FwChrome {

// The toolkit's window flag values the chrome tests for.
constexpr int kFlagWindow = 0x1;
constexpr int kFlagDialog = 0x3;
constexpr int kFlagFixedSizeDialog = 0x100;
constexpr int kFlagFrameless = 0x800;
constexpr int kFlagSystemMenu = 0x2000;
constexpr int kFlagMinimizeButton = 0x4000;
constexpr int kFlagMaximizeButton = 0x8000;
constexpr int kFlagStaysOnTop = 0x40000;
constexpr int kFlagCloseButton = 0x08000000;

// Extended flags ("windowFlagsEx"). kExNoClose only greys the close button: a
// double-click on the icon and the system menu still close the window; only
// kExNoSystemMenu stops those.
constexpr int kExNoClose = 0x1;
constexpr int kExNoMaximize = 0x10;
constexpr int kExNoSystemMenu = 0x100;

// Drag modes, a bit set of the edges; kDragMove is a press inside the window that is on
// no resize edge.
enum DragMode {
    kDragNone = 0,
    kDragLeft = 1,
    kDragTop = 2,
    kDragRight = 4,
    kDragBottom = 8,
    kDragMove = 15,
};

struct Margins {
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
};
inline bool operator==(const Margins& a, const Margins& b) {
    return a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.left == b.left;
}

// "top,right,bottom,left".
QString marginsText(const Margins& m);
// The margins a setter stores for text, or false when the text changes nothing (empty,
// equal to the current text, not exactly four parts). A part that is no number is 0.
bool parseMarginsText(const QString& text, const Margins& current, Margins* result);

// One piece of a nine-slice: where it lands and where it comes from.
struct Slice {
    QRect target;
    QRect source;
};
// The pieces that cut an image of size source into a target of size target with the
// fixed borders m: corners unscaled, edges stretched along their edge, the centre both
// ways. A piece of no or negative size is left out, so a target smaller than its
// margins is never painted mirrored.
QVector<Slice> nineSlices(const QSize& source, const QSize& target, const Margins& m);

// Resize zones exist only on a resizable frame of a window with the maximise hint whose
// size is not fixed.
bool hasResizeZones(bool resizeFrame, int windowFlags, const QSize& minimum, const QSize& maximum);
// The drag mode of point p (window coordinates) in a window of the given size.
int hitTestDragMode(const QPoint& p, const QSize& window, const Margins& resize, bool resizeZones);

// The cursor for a drag mode; false when the window's own cursor is to be unset.
bool dragCursorShape(int mode, Qt::CursorShape* shape);

// What a press remembers: the press point and the window origin (both global), the
// window size, and the point stored by the last move.
struct DragStart {
    QPoint press;
    QPoint origin;
    QSize size;
    QPoint current;
};
// The window geometry for a drag in mode to point; for a move the size is the size at
// the press. A null rectangle for a mode that changes nothing.
QRect dragGeometry(int mode, const QPoint& point, const DragStart& start, const QSize& minimum,
                   const QSize& maximum);

// The cursor point clamped into the work area while a drag runs: resizing never leaves
// it, a move leaves it only onto another screen.
QPoint clampDragPoint(int mode, const QPoint& p, const QRect& screen, const QRect& available);

// Top-left of a dialog of size dialog centred over reference, kept inside available.
QPoint centredPosition(const QRect& reference, const QSize& dialog, const QRect& available);

// "ButtonSkinFlag" of the caption's buttons for the window flags; changed is false when
// the flags hold no system button and every button keeps what it had.
struct ButtonSkinFlags {
    bool changed = false;
    QString menu;
    QString minimize;
    QString maximize; // the maximise and restore buttons share their place
    QString close;
};
ButtonSkinFlags buttonSkinFlags(int windowFlags);
// "singleButton" of the close button.
QString singleButtonFlag(int windowFlags);

// Which entries of the system menu are enabled.
struct SystemMenuState {
    bool restore = false;
    bool move = false;
    bool size = false;
    bool minimize = false;
    bool maximize = false;
    bool close = false;
};
SystemMenuState systemMenuState(bool minimized, bool maximized, int windowFlags);

// Re-applies the style sheet to a widget (and its descendants when asked) after one of
// its dynamic properties changed, so attribute selectors see the new value.
void repolish(QWidget* widget, bool withDescendants = false);
// Stores a property that style sheets select on; a widget already polished is polished
// again (a window with its descendants, whose selectors may name the window's value).
void setStyledProperty(QWidget* widget, const char* name, const QVariant& value,
                       bool withDescendants);

} // namespace FwChrome
