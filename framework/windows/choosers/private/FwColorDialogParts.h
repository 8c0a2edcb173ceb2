#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSpinBox>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QMimeData;

// A grid of cells with a current and a selected cell, moved by keys and the mouse.
class FwWellArray : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int selectedColumn READ selectedColumn)
    Q_PROPERTY(int selectedRow READ selectedRow)
public:
    FwWellArray(int rows, int columns, QWidget* parent);
    ~FwWellArray() override;

    int selectedColumn() const { return m_selCol; }
    int selectedRow() const { return m_selRow; }
    int currentRow() const { return m_curRow; }
    int currentColumn() const { return m_curCol; }
    int numRows() const { return m_rows; }
    int numCols() const { return m_cols; }
    QRect cellGeometry(int row, int column) const;
    int rowAt(int y) const;
    int columnAt(int x) const;

    virtual void setCurrent(int row, int column);
    virtual void setSelected(int row, int column);
    virtual void setCellBrush(int row, int column, const QBrush& brush);
    QBrush cellBrush(int row, int column) const;

    QSize sizeHint() const override;

signals:
    void selected(int row, int column);

protected:
    virtual void paintCell(QPainter* painter, int row, int column, const QRect& rect);
    virtual void paintCellContents(QPainter* painter, int row, int column, const QRect& rect);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateCell(int row, int column);
    bool inGrid(int row, int column) const;

    int m_rows;
    int m_cols;
    int m_curRow = 0;
    int m_curCol = 0;
    int m_selRow = -1;
    int m_selCol = -1;
    std::unique_ptr<std::vector<QBrush>> m_brushes;
};

// A grid over a colour table; colours are dragged from it and, when drops are
// accepted, dropped into it.
class FwColorWell : public FwWellArray {
    Q_OBJECT
public:
    FwColorWell(QWidget* parent, int rows, int columns, QRgb* values);

protected:
    void paintCellContents(QPainter* painter, int row, int column, const QRect& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRgb* m_values;
    bool m_pressed = false;
    QPoint m_pressPos;
    int m_oldRow = -1;
    int m_oldCol = -1;
};

// The hue and saturation field.
class FwColorPicker : public QFrame {
    Q_OBJECT
public:
    explicit FwColorPicker(QWidget* parent);

    int hue() const { return m_hue; }
    int saturation() const { return m_sat; }
    QSize sizeHint() const override;

    // The field's size for every picker made from now on (the small desktop's smaller one).
    static void setPickerSize(const QSize& size);
    static QSize pickerSize();

public slots:
    void setCol(int h, int s);

signals:
    void newCol(int h, int s);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pickAt(const QPoint& pos);
    QRect crossArea(int h, int s) const;

    int m_hue = 0;
    int m_sat = 0;
    QPixmap m_field;
};

// The value strip beside the field.
class FwColorLuminancePicker : public QWidget {
    Q_OBJECT
public:
    explicit FwColorLuminancePicker(QWidget* parent);

    int value() const { return m_val; }

public slots:
    void setCol(int h, int s, int v);
    void setCol(int h, int s);

signals:
    void newHsv(int h, int s, int v);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setValueAt(int y);

    int m_hue = 100;
    int m_sat = 100;
    int m_val = 100;
    QPixmap m_strip;
    int m_stripHue = -2;
    int m_stripSat = -2;
    int m_stripVal = -2;
};

// The swatch: shows the panel's colour, drags it away and takes dropped ones.
class FwColorShowLabel : public QFrame {
    Q_OBJECT
public:
    explicit FwColorShowLabel(QWidget* parent);

    void setColor(const QColor& colour) { m_colour = colour; }
    QColor color() const { return m_colour; }

signals:
    void colorDropped(QRgb rgb);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QColor m_colour;
    bool m_pressed = false;
    QPoint m_pressPos;
};

// A spin box whose value set by the program does not emit.
class QColSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit QColSpinBox(QWidget* parent);
    void setValueQuietly(int value);
};

// The panel: swatch and the spin boxes of hue, saturation, value, red, green, blue and
// alpha, kept in step.
class FwColorShower : public QWidget {
    Q_OBJECT
public:
    explicit FwColorShower(QWidget* parent);

    QRgb currentColor() const { return m_current; }
    QColor currentQColor() const { return m_colour; }
    void setCurrentQColor(const QColor& colour);
    void setHsv(int h, int s, int v);
    int alphaValue() const;
    void setAlphaQuietly(int alpha);
    void showAlpha(bool on);
    bool isAlphaVisible() const;
    void retranslateStrings();

    FwColorShowLabel* swatch() const { return m_swatch; }
    QColSpinBox* hueEdit() const { return m_hEd; }
    QColSpinBox* redEdit() const { return m_rEd; }
    QColSpinBox* greenEdit() const { return m_gEd; }
    QColSpinBox* blueEdit() const { return m_bEd; }

public slots:
    void setRgb(QRgb rgb);
    void rgbEd();
    void hsvEd();

signals:
    void newCol(QRgb rgb);
    void currentColorChanged(const QColor& colour);

private:
    void showCurrent();
    void updateQColor();
    void setSpinsFromRgb();
    void setSpinsFromHsv();

    int m_hue = 0;
    int m_sat = 0;
    int m_val = 255;
    QRgb m_current = 0xffffffff;
    QColor m_colour = Qt::white;
    FwColorShowLabel* m_swatch = nullptr;
    QColSpinBox* m_hEd = nullptr;
    QColSpinBox* m_sEd = nullptr;
    QColSpinBox* m_vEd = nullptr;
    QColSpinBox* m_rEd = nullptr;
    QColSpinBox* m_gEd = nullptr;
    QColSpinBox* m_bEd = nullptr;
    QColSpinBox* m_alphaEd = nullptr;
    QLabel* m_hLab = nullptr;
    QLabel* m_sLab = nullptr;
    QLabel* m_vLab = nullptr;
    QLabel* m_rLab = nullptr;
    QLabel* m_gLab = nullptr;
    QLabel* m_bLab = nullptr;
    QLabel* m_alphaLab = nullptr;
};

namespace FwColorDrag {
// What a colour drag carries: the colour and a picture of the given size filled with it.
QMimeData* colorMime(const QColor& colour);
QPixmap colorPicture(const QColor& colour, const QSize& size);
// The colour a drag carries, invalid when it carries none.
QColor droppedColor(const QMimeData* mime);
} // namespace FwColorDrag
