/*
 * Implements the colour dialog's widgets: cell grids, a hue and saturation field, a value strip, a
 * swatch and a panel of spin boxes. A press or drag turns a position into a cell or colour through
 * FwColorMath, stores it and emits a signal. The field's setCol, the strip's three-argument setCol
 * and the panel's setRgb do not emit newCol or newHsv, so connections between widgets can run both
 * ways without looping. Colours also travel by drag and drop through the FwColorDrag helpers,
 * where an invalid QColor means that the drag is refused.
 */
#include "FwColorDialogParts.h"

#include "FwColorDialogMath.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace FwColorDrag {

QMimeData* colorMime(const QColor& colour) {
    auto* mime = new QMimeData;
    mime->setColorData(colour);
    return mime;
}

QPixmap colorPicture(const QColor& colour, const QSize& size) {
    QPixmap picture(size);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // The outline of a one-pixel pen covers one pixel more than the width and height given, hence
    // the -1: a 30 by 20 picture needs a 29 by 19 rectangle.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return picture;
}

QColor droppedColor(const QMimeData* mime) {
    if (!mime || !mime->hasColor())
        return QColor();
    return qvariant_cast<QColor>(mime->colorData());
}

namespace {
// exec() returns only when the drag has ended, so callers clear their pressed flag before calling
// this. The drag takes ownership of the mime data.
void start(QWidget* source, const QColor& colour, const QSize& size) {
    auto* drag = new QDrag(source);
    drag->setMimeData(colorMime(colour));
    drag->setPixmap(colorPicture(colour, size));
    drag->exec(Qt::CopyAction);
}
bool movedFarEnough(const QPoint& from, const QPoint& to) {
    return (from - to).manhattanLength() > QApplication::startDragDistance();
}
} // namespace

} // namespace FwColorDrag

// --- FwWellArray ------------------------------------------------------------------------

FwWellArray::FwWellArray(int rows, int columns, QWidget* parent)
    : QWidget(parent), m_rows(rows), m_cols(columns) {
    // Focus comes by Tab as well as by click; without it the arrow keys and Space would not reach
    // the grid.
    setFocusPolicy(Qt::StrongFocus);
}

FwWellArray::~FwWellArray() = default;

// Six rows of eight columns ask for 224 by 144 pixels; a very large grid is held to 640 by 480.
QSize FwWellArray::sizeHint() const {
    ensurePolished();
    return QSize(m_cols * FwColorMath::kCellWidth, m_rows * FwColorMath::kCellHeight)
        .boundedTo(QSize(640, 480));
}

QRect FwWellArray::cellGeometry(int row, int column) const {
    if (!inGrid(row, column))
        return QRect();
    return FwColorMath::cellRect(row, column, m_cols, isRightToLeft());
}

int FwWellArray::rowAt(int y) const {
    return FwColorMath::rowAt(y, m_rows);
}

int FwWellArray::columnAt(int x) const {
    return FwColorMath::columnAt(x, m_cols, isRightToLeft());
}

bool FwWellArray::inGrid(int row, int column) const {
    return row >= 0 && row < m_rows && column >= 0 && column < m_cols;
}

// Cells outside the grid are skipped, so callers may pass the -1, -1 that stands for no cell.
void FwWellArray::updateCell(int row, int column) {
    if (inGrid(row, column))
        update(cellGeometry(row, column));
}

// Moves the keyboard and mouse position without selecting or emitting. One negative coordinate
// makes both -1, so a half-set position is not stored that way.
void FwWellArray::setCurrent(int row, int column) {
    if (row == m_curRow && column == m_curCol)
        return;
    if (row < 0 || column < 0)
        row = column = -1;
    const int oldRow = m_curRow;
    const int oldCol = m_curCol;
    m_curRow = row;
    m_curCol = column;
    // Both cells need repainting: the old one to lose the focus frame, the new one to gain it.
    updateCell(oldRow, oldCol);
    updateCell(m_curRow, m_curCol);
}

// Unlike setCurrent(), this has no early return, so choosing the selected cell again emits again.
// A negative coordinate clears the selection without a signal.
void FwWellArray::setSelected(int row, int column) {
    const int oldRow = m_selRow;
    const int oldCol = m_selCol;
    if (row < 0 || column < 0)
        row = column = -1;
    m_selRow = row;
    m_selCol = column;
    updateCell(oldRow, oldCol);
    updateCell(m_selRow, m_selCol);
    if (row >= 0)
        emit selected(row, column);
    // A grid shown inside a menu acts as a menu entry: the menu closes after the receivers of
    // selected() have run.
    if (isVisible())
        if (auto* menu = qobject_cast<QMenu*>(parentWidget()))
            menu->close();
}

void FwWellArray::setCellBrush(int row, int column, const QBrush& brush) {
    if (!inGrid(row, column))
        return;
    // The first brush creates the table for the whole grid. Cells without a brush of their own
    // hold a default QBrush, which paints nothing.
    if (!m_brushes)
        m_brushes = std::make_unique<std::vector<QBrush>>(size_t(m_rows * m_cols));
    (*m_brushes)[size_t(FwColorMath::cellEntry(row, column, m_rows))] = brush;
}

QBrush FwWellArray::cellBrush(int row, int column) const {
    if (m_brushes && inGrid(row, column))
        return (*m_brushes)[size_t(FwColorMath::cellEntry(row, column, m_rows))];
    return Qt::NoBrush;
}

// Leaves a margin of 3 pixels, then a sunken panel, then the contents. With a frame width of 1, a
// 28 by 24 cell keeps 20 by 16 for its contents. The focus frame is drawn on the cell's outer
// edge.
void FwWellArray::paintCell(QPainter* painter, int row, int column, const QRect& rect) {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const QPalette& pal = palette();
    qDrawShadePanel(painter, rect.adjusted(3, 3, -3, -3), pal, true, frame);
    if (row == m_curRow && column == m_curCol && hasFocus()) {
        QStyleOptionFocusRect option;
        option.palette = pal;
        option.rect = rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, this);
    }
    const int inset = 3 + frame;
    paintCellContents(painter, row, column, rect.adjusted(inset, inset, -inset, -inset));
}

// Default look of a grid without brushes: a white cell crossed out in black. Subclasses override
// this to draw their own contents inside the same frame.
void FwWellArray::paintCellContents(QPainter* painter, int row, int column, const QRect& rect) {
    if (m_brushes) {
        painter->fillRect(rect, cellBrush(row, column));
        return;
    }
    painter->fillRect(rect, Qt::white);
    painter->setPen(Qt::black);
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
}

void FwWellArray::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->pos().y());
    const int column = columnAt(event->pos().x());
    // A press beside the cells leaves the current cell as it was.
    if (row >= 0 && column >= 0)
        setCurrent(row, column);
}

// Selects the current cell set by the press and does not look at where the button was let go.
void FwWellArray::mouseReleaseEvent(QMouseEvent*) {
    setSelected(m_curRow, m_curCol);
}

// Movement stops at the edges of the grid instead of wrapping, and only Space selects.
void FwWellArray::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_curCol > 0)
            setCurrent(m_curRow, m_curCol - 1);
        break;
    case Qt::Key_Right:
        if (m_curCol < m_cols - 1)
            setCurrent(m_curRow, m_curCol + 1);
        break;
    case Qt::Key_Up:
        if (m_curRow > 0)
            setCurrent(m_curRow - 1, m_curCol);
        break;
    case Qt::Key_Down:
        if (m_curRow < m_rows - 1)
            setCurrent(m_curRow + 1, m_curCol);
        break;
    case Qt::Key_Space:
        setSelected(m_curRow, m_curCol);
        break;
    default:
        // Key events arrive accepted, so the rest must be ignored explicitly to travel on to the
        // parent, such as Escape to a dialog.
        event->ignore();
        return;
    }
}

// Only the current cell looks different with focus, so one cell is repainted rather than the whole
// widget as QWidget would do. The same holds when focus leaves.
void FwWellArray::focusInEvent(QFocusEvent*) {
    updateCell(m_curRow, m_curCol);
}

void FwWellArray::focusOutEvent(QFocusEvent*) {
    updateCell(m_curRow, m_curCol);
}

void FwWellArray::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    QPainter painter(this);
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_cols; ++column) {
            const QRect cell = cellGeometry(row, column);
            // Cells outside the exposed area are skipped, which makes the single-cell updates
            // above cheap.
            if (cell.intersects(area))
                paintCell(&painter, row, column, cell);
        }
}

// --- FwColorWell ------------------------------------------------------------------------

FwColorWell::FwColorWell(QWidget* parent, int rows, int columns, QRgb* values)
    : FwWellArray(rows, columns, parent), m_values(values) {
    // The table is used in place, not copied: it must hold at least rows * columns entries and
    // outlive the widget, and drops write into it.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

void FwColorWell::paintCellContents(QPainter* painter, int row, int column, const QRect& rect) {
    // Entries run down the columns: with 6 rows, row 2 of column 3 is entry 2 + 3 * 6 = 20.
    painter->fillRect(rect, QColor(m_values[FwColorMath::cellEntry(row, column, numRows())]));
}

void FwColorWell::mousePressEvent(QMouseEvent* event) {
    // Saved before the base class moves the current cell, so that a press that turns into a drag
    // can put it back on the selected cell.
    m_oldRow = selectedRow();
    m_oldCol = selectedColumn();
    FwWellArray::mousePressEvent(event);
    m_pressed = true;
    m_pressPos = event->pos();
}

void FwColorWell::mouseReleaseEvent(QMouseEvent* event) {
    // A press that became a drag has already cleared the flag, so its release does not select a
    // cell.
    if (!m_pressed)
        return;
    FwWellArray::mouseReleaseEvent(event);
    m_pressed = false;
}

void FwColorWell::mouseMoveEvent(QMouseEvent* event) {
    FwWellArray::mouseMoveEvent(event);
    if (!m_pressed || !FwColorDrag::movedFarEnough(m_pressPos, event->pos()))
        return;
    // The press turned out to be a drag, not a choice, so the current cell returns to the selected
    // one. The colour is still taken from the cell under the press, not under the pointer now.
    setCurrent(m_oldRow, m_oldCol);
    const int row = rowAt(m_pressPos.y());
    const int column = columnAt(m_pressPos.x());
    m_pressed = false;
    if (row < 0 || column < 0)
        return;
    const QColor colour(m_values[FwColorMath::cellEntry(row, column, numRows())]);
    FwColorDrag::start(this, colour, cellGeometry(row, column).size());
}

// Qt delivers drag events only after setAcceptDrops(true), which the constructor leaves to the
// owner. Drags without a colour are refused at the border.
void FwColorWell::dragEnterEvent(QDragEnterEvent* event) {
    if (FwColorDrag::droppedColor(event->mimeData()).isValid())
        event->accept();
    else
        event->ignore();
}

// The focus frame follows the drag from cell to cell; handing focus to the parent takes it off the
// last cell when the drag leaves.
void FwColorWell::dragLeaveEvent(QDragLeaveEvent*) {
    if (hasFocus() && parentWidget())
        parentWidget()->setFocus();
}

// Marks the cell under the pointer as current. The margin is accepted here as well, and
// dropEvent() makes the final decision.
void FwColorWell::dragMoveEvent(QDragMoveEvent* event) {
    if (!FwColorDrag::droppedColor(event->mimeData()).isValid()) {
        event->ignore();
        return;
    }
    const int row = rowAt(event->pos().y());
    const int column = columnAt(event->pos().x());
    if (row >= 0 && column >= 0)
        setCurrent(row, column);
    event->accept();
}

void FwColorWell::dropEvent(QDropEvent* event) {
    const QColor colour = FwColorDrag::droppedColor(event->mimeData());
    const int row = rowAt(event->pos().y());
    const int column = columnAt(event->pos().x());
    // A drop on the margin beside the cells has no entry to take it.
    if (!colour.isValid() || row < 0 || column < 0) {
        event->ignore();
        return;
    }
    // rgb() drops the alpha of the dropped colour and stores it as opaque. No signal is sent; the
    // change is visible in the shared table.
    m_values[FwColorMath::cellEntry(row, column, numRows())] = colour.rgb();
    update();
    event->accept();
}

// --- FwColorPicker ----------------------------------------------------------------------

namespace {
// One size shared by all pickers, created on the first call, 220 by 200 until setPickerSize()
// changes it.
QSize& pickerSizeStore() {
    static QSize size(220, 200);
    return size;
}
} // namespace

void FwColorPicker::setPickerSize(const QSize& size) {
    pickerSizeStore() = size;
}

QSize FwColorPicker::pickerSize() {
    return pickerSizeStore();
}

FwColorPicker::FwColorPicker(QWidget* parent) : QFrame(parent) {
    setCol(150, 255);
    // paintEvent() covers the contents with the field's pixmap, so clearing the background first
    // would be wasted and could flicker.
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FwColorPicker::sizeHint() const {
    // The frame is added on both sides so that the contents keep the full field size.
    return pickerSize() + QSize(2 * frameWidth(), 2 * frameWidth());
}

// The 20 by 20 box around both arms of the cross. It must cover what paintEvent() draws, from 9
// pixels before the centre to 10 after, or moving the cross would leave traces.
QRect FwColorPicker::crossArea(int h, int s) const {
    const QPoint cross =
        FwColorMath::pickerCrossAt(h, s, contentsRect().size()) + contentsRect().topLeft();
    return QRect(cross.x() - 9, cross.y() - 9, 20, 20);
}

void FwColorPicker::setCol(int h, int s) {
    const int hue = FwColorMath::clampHue(h);
    const int sat = FwColorMath::clampByte(s);
    if (hue == m_hue && sat == m_sat)
        return;
    // The old box has to be taken before the members change; both boxes are then repainted
    // together.
    const QRect before = crossArea(m_hue, m_sat);
    m_hue = hue;
    m_sat = sat;
    update(before.united(crossArea(m_hue, m_sat)));
}

// Positions outside the field, as when the mouse is dragged past its edge, are clamped by
// setCol(). The signal therefore sends the stored values, and it is sent even when they did not
// change.
void FwColorPicker::pickAt(const QPoint& pos) {
    const FwColorMath::HueSat picked =
        FwColorMath::pickerHueSatAt(pos - contentsRect().topLeft(), contentsRect().size());
    setCol(picked.hue, picked.sat);
    emit newCol(m_hue, m_sat);
}

void FwColorPicker::mousePressEvent(QMouseEvent* event) {
    pickAt(event->pos());
}

void FwColorPicker::mouseMoveEvent(QMouseEvent* event) {
    pickAt(event->pos());
}

// The field depends only on its size, so it is drawn once per resize and moving the cross just
// copies the pixmap. It is drawn at a fixed value of 200, since the strip handles the value.
void FwColorPicker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QSize size = contentsRect().size();
    if (size.isEmpty()) {
        m_field = QPixmap();
        return;
    }
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The first column maps to hue 360, which QColor does not accept, so it is clamped to
            // 359.
            const FwColorMath::HueSat at = FwColorMath::pickerHueSatAt(QPoint(x, y), size);
            line[x] =
                QColor::fromHsv(FwColorMath::clampHue(at.hue), FwColorMath::clampByte(at.sat), 200)
                    .rgb();
        }
    }
    m_field = QPixmap::fromImage(image);
}

void FwColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect contents = contentsRect();
    painter.drawPixmap(contents.topLeft(), m_field);
    const QPoint cross =
        FwColorMath::pickerCrossAt(m_hue, m_sat, contents.size()) + contents.topLeft();
    painter.fillRect(cross.x() - 9, cross.y(), 20, 2, Qt::black);
    painter.fillRect(cross.x(), cross.y() - 9, 2, 20, Qt::black);
}

// --- FwColorLuminancePicker -------------------------------------------------------------

FwColorLuminancePicker::FwColorLuminancePicker(QWidget* parent) : QWidget(parent) {}

void FwColorLuminancePicker::setValueAt(int y) {
    const int value = FwColorMath::clampByte(FwColorMath::stripValueAt(y, height()));
    // Dragging past either end keeps giving 255 or 0, and such repeats emit nothing.
    if (value == m_val)
        return;
    m_val = value;
    update();
    emit newHsv(m_hue, m_sat, m_val);
}

void FwColorLuminancePicker::mousePressEvent(QMouseEvent* event) {
    setValueAt(event->pos().y());
}

void FwColorLuminancePicker::mouseMoveEvent(QMouseEvent* event) {
    setValueAt(event->pos().y());
}

// Sets the whole colour silently, for a change that came from elsewhere.
void FwColorLuminancePicker::setCol(int h, int s, int v) {
    m_hue = h;
    m_sat = s;
    m_val = v;
    update();
}

// Takes a new hue and saturation, keeps the strip's own value and emits the combined colour. This
// is the step that completes a pick from the field.
void FwColorLuminancePicker::setCol(int h, int s) {
    m_hue = h;
    m_sat = s;
    update();
    emit newHsv(m_hue, m_sat, m_val);
}

void FwColorLuminancePicker::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    const QSize stripSize(w - 7, h - 8);
    // The strip is redrawn only when its size or colour differs from the cached one. The cached
    // parts start at -2, because -1 is already a real hue, that of grey.
    if (!stripSize.isEmpty() && (m_strip.size() != stripSize || m_stripHue != m_hue ||
                                 m_stripSat != m_sat || m_stripVal != m_val)) {
        QImage image(stripSize, QImage::Format_RGB32);
        const int hue = m_hue < 0 ? -1 : FwColorMath::clampHue(m_hue);
        const int sat = FwColorMath::clampByte(m_sat);
        for (int y = 0; y < stripSize.height(); ++y) {
            // The pixmap is drawn 4 pixels down, so row y of it lies at y + 4 in the widget. Its
            // first row gives 255 and its last, h - 9, gives 0.
            const int value = FwColorMath::clampByte(FwColorMath::stripValueAt(y + 4, h));
            const QRgb colour = QColor::fromHsv(hue, sat, value).rgb();
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line, line + stripSize.width(), colour);
        }
        m_strip = QPixmap::fromImage(image);
        m_stripHue = m_hue;
        m_stripSat = m_sat;
        m_stripVal = m_val;
    }
    QPainter painter(this);
    painter.drawPixmap(1, 4, m_strip);
    // Frames the pixmap with a line one pixel wide on each side; the 5 columns to the right stay
    // free for the marker.
    qDrawShadePanel(&painter, QRect(0, 3, w - 5, h - 6), palette(), true, 1);
    painter.fillRect(w - 5, 0, 5, h, palette().window());
    const int y = FwColorMath::stripYOf(m_val, h);
    // A triangle whose tip touches the strip at the current value.
    const QPoint corners[3] = {QPoint(w - 5, y), QPoint(w, y + 5), QPoint(w, y - 5)};
    painter.setPen(palette().windowText().color());
    painter.setBrush(palette().windowText());
    painter.drawPolygon(corners, 3);
}

// --- FwColorShowLabel -------------------------------------------------------------------

FwColorShowLabel::FwColorShowLabel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAcceptDrops(true);
}

void FwColorShowLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), m_colour);
}

void FwColorShowLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    m_pressPos = event->pos();
}

void FwColorShowLabel::mouseReleaseEvent(QMouseEvent*) {
    m_pressed = false;
}

void FwColorShowLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !FwColorDrag::movedFarEnough(m_pressPos, event->pos()))
        return;
    // Cleared first, as further moves during or after the drag must not start another one.
    m_pressed = false;
    FwColorDrag::start(this, m_colour, QSize(30, 20));
}

void FwColorShowLabel::dragEnterEvent(QDragEnterEvent* event) {
    if (FwColorDrag::droppedColor(event->mimeData()).isValid())
        event->accept();
    else
        event->ignore();
}

void FwColorShowLabel::dropEvent(QDropEvent* event) {
    const QColor colour = FwColorDrag::droppedColor(event->mimeData());
    if (!colour.isValid()) {
        event->ignore();
        return;
    }
    m_colour = colour;
    // Painted at once rather than scheduled, so the swatch already shows the colour while
    // receivers of the signal run.
    repaint();
    emit colorDropped(colour.rgb());
    event->accept();
}

// --- QColSpinBox ------------------------------------------------------------------------

QColSpinBox::QColSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 255);
}

// Keeps valueChanged from reaching hsvEd() or rgbEd(), which would otherwise recompute the colour
// from half-updated boxes. The earlier blocking state is restored, so nested use works.
void QColSpinBox::setValueQuietly(int value) {
    const bool was = blockSignals(true);
    setValue(value);
    blockSignals(was);
}

// --- FwColorShower ----------------------------------------------------------------------

FwColorShower::FwColorShower(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    // spacing() is -1 when the horizontal and vertical spacing differ, which would not do as a
    // margin.
    const int spacing = std::max(0, grid->spacing());
    grid->setContentsMargins(spacing, spacing, spacing, spacing);

    m_swatch = new FwColorShowLabel(this);
    m_swatch->setMinimumWidth(60);
    grid->addWidget(m_swatch, 0, 0, -1, 1);

    // Creates a box with its label. The buddy link lets the label's mnemonic key move focus to the
    // box.
    auto addPair = [this, grid](QLabel*& label, QColSpinBox*& edit, int row, int column) {
        edit = new QColSpinBox(this);
        label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(edit);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
    };
    addPair(m_hLab, m_hEd, 0, 1);
    // Replaces the 0 to 255 range that the box's constructor sets.
    m_hEd->setRange(0, 359);
    addPair(m_rLab, m_rEd, 0, 3);
    addPair(m_sLab, m_sEd, 1, 1);
    addPair(m_gLab, m_gEd, 1, 3);
    addPair(m_vLab, m_vEd, 2, 1);
    addPair(m_bLab, m_bEd, 2, 3);

    m_alphaEd = new QColSpinBox(this);
    m_alphaLab = new QLabel(this);
    m_alphaLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_alphaLab->setBuddy(m_alphaEd);
    grid->addWidget(m_alphaLab, 3, 1, 1, 3);
    grid->addWidget(m_alphaEd, 3, 4);
    // Alpha stays hidden until showAlpha(true).
    m_alphaLab->hide();
    m_alphaEd->hide();

    const auto changed = QOverload<int>::of(&QSpinBox::valueChanged);
    for (QColSpinBox* edit : {m_hEd, m_sEd, m_vEd})
        connect(edit, changed, this, &FwColorShower::hsvEd);
    // Alpha shares the handler of red, green and blue, so editing it also sends newCol, with the
    // same three colour parts.
    for (QColSpinBox* edit : {m_rEd, m_gEd, m_bEd, m_alphaEd})
        connect(edit, changed, this, &FwColorShower::rgbEd);
    // Qt runs connections in the order they were made: receivers of newCol hear of a dropped
    // colour first, then setRgb() brings the panel up to date.
    connect(m_swatch, &FwColorShowLabel::colorDropped, this, &FwColorShower::newCol);
    connect(m_swatch, &FwColorShowLabel::colorDropped, this, &FwColorShower::setRgb);

    retranslateStrings();
}

void FwColorShower::retranslateStrings() {
    const char* context = "FwColorDialog";
    m_hLab->setText(QCoreApplication::translate(context, "Hu&e:"));
    m_sLab->setText(QCoreApplication::translate(context, "&Sat:"));
    m_vLab->setText(QCoreApplication::translate(context, "&Val:"));
    m_rLab->setText(QCoreApplication::translate(context, "&Red:"));
    m_gLab->setText(QCoreApplication::translate(context, "&Green:"));
    m_bLab->setText(QCoreApplication::translate(context, "Bl&ue:"));
    m_alphaLab->setText(QCoreApplication::translate(context, "A&lpha channel:"));
}

void FwColorShower::showCurrent() {
    m_swatch->setColor(QColor(m_current));
    m_swatch->update();
}

// The colour is made opaque here. Comparing first means that currentColorChanged is sent for real
// changes only, however often the setters run.
void FwColorShower::updateQColor() {
    const QColor colour(qRed(m_current), qGreen(m_current), qBlue(m_current), 255);
    if (colour == m_colour)
        return;
    m_colour = colour;
    emit currentColorChanged(colour);
}

void FwColorShower::setSpinsFromRgb() {
    m_rEd->setValueQuietly(qRed(m_current));
    m_gEd->setValueQuietly(qGreen(m_current));
    m_bEd->setValueQuietly(qBlue(m_current));
}

void FwColorShower::setSpinsFromHsv() {
    m_hEd->setValueQuietly(m_hue);
    m_sEd->setValueQuietly(m_sat);
    m_vEd->setValueQuietly(m_val);
}

// Hue, saturation and value stay as typed and are not recomputed from the RGB result. A hue of 200
// thus survives setting the value to 0, though the colour becomes black.
void FwColorShower::hsvEd() {
    m_hue = m_hEd->value();
    m_sat = m_sEd->value();
    m_val = m_vEd->value();
    m_current = QColor::fromHsv(m_hue, m_sat, m_val).rgb();
    setSpinsFromRgb();
    showCurrent();
    emit newCol(m_current);
    updateQColor();
}

void FwColorShower::rgbEd() {
    m_current = qRgb(m_rEd->value(), m_gEd->value(), m_bEd->value());
    // Grey has no hue: 128, 128, 128 gives hue -1, saturation 0 and value 128. m_hue keeps the -1,
    // while the hue box shows 0, the bottom of its range.
    QColor(m_current).getHsv(&m_hue, &m_sat, &m_val);
    setSpinsFromHsv();
    showCurrent();
    emit newCol(m_current);
    updateQColor();
}

// For colours set from outside: refreshes all boxes and the swatch without newCol, though
// currentColorChanged may still follow.
void FwColorShower::setRgb(QRgb rgb) {
    m_current = rgb;
    QColor(rgb).getHsv(&m_hue, &m_sat, &m_val);
    setSpinsFromHsv();
    setSpinsFromRgb();
    showCurrent();
    updateQColor();
}

void FwColorShower::setHsv(int h, int s, int v) {
    if (h < -1 || s < 0 || s > 255 || v < 0 || v > 255)
        return;
    m_hue = h;
    m_sat = s;
    m_val = v;
    // A hue outside 0 to 359 is passed as -1, which QColor treats as grey: -1, 0, 128 gives 128 in
    // each part.
    m_current = QColor::fromHsv(FwColorMath::clampHue(h) == h ? h : -1, s, v).rgb();
    setSpinsFromHsv();
    setSpinsFromRgb();
    showCurrent();
    updateQColor();
}

// Records and announces the colour but leaves the boxes and swatch alone; setRgb() is the call
// that refreshes those.
void FwColorShower::setCurrentQColor(const QColor& colour) {
    if (colour == m_colour)
        return;
    m_colour = colour;
    emit currentColorChanged(colour);
}

int FwColorShower::alphaValue() const {
    return m_alphaEd->value();
}

void FwColorShower::setAlphaQuietly(int alpha) {
    m_alphaEd->setValueQuietly(alpha);
}

void FwColorShower::showAlpha(bool on) {
    m_alphaLab->setVisible(on);
    m_alphaEd->setVisible(on);
}

bool FwColorShower::isAlphaVisible() const {
    // isHidden() reports the label's own setting, so the answer is right even before the dialog is
    // on screen, when isVisible() would be false.
    return !m_alphaLab->isHidden();
}
