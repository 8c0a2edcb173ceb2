#pragma once

#include "FwChooserLink.h"
#include "FwDialogBase.h"
#include "FwExport.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QRgb>

class FwColorLuminancePicker;
class FwColorPicker;
class FwColorShower;
class FwColorWell;
class QDialogButtonBox;
class QLabel;
class QPushButton;

// The skinned colour chooser: basic and custom colour grids, the hue and saturation
// field with its value strip, and the panel of spin boxes with the swatch. Every colour
// it produces is opaque. The custom colours are shared by all dialogs of the process and
// kept in the settings across runs.
class FW_API FwColorDialog : public FwDialogBase {
    Q_OBJECT
    Q_PROPERTY(
        QColor currentColor READ currentColor WRITE setCurrentColor NOTIFY currentColorChanged)
public:
    explicit FwColorDialog(QWidget* parent = nullptr);
    explicit FwColorDialog(const QColor& initial, QWidget* parent = nullptr);
    ~FwColorDialog() override;

    void setCurrentColor(const QColor& colour);
    void setCurrentColor(QRgb rgb);
    QColor currentColor() const;
    QColor currentQColor() const;
    QRgb d_currentColor() const;
    void setCurrentQColor(const QColor& colour);
    int currentAlpha() const;
    void setCurrentAlpha(int alpha);
    void showAlpha(bool on);
    bool isAlphaVisible() const;
    QColor selectedColor() const { return m_selected; }

    // Marks the colour in a grid when one holds it; false otherwise.
    bool selectColor(const QColor& colour);

    void open(QObject* receiver, const char* member);
    void done(int result) override;
    void retranslateStrings();

    static int customCount();
    static QRgb customColor(int index);
    // Host-set custom colours rule for the rest of the process: none are loaded from or
    // saved to the settings any more.
    static void setCustomColor(int index, QRgb colour);
    static void setStandardColor(int index, QRgb colour);

    // Test hooks: the desktop size the dialog sees (empty: the real one), the grids and
    // the parts, and the next custom index.
    FW_HIDDEN static void setDesktopSizeForTest(const QSize& size);
    // Test hook: the tables as at start, the host-set flag cleared.
    FW_HIDDEN static void resetTablesForTest();
    FW_HIDDEN FwColorWell* standardGrid() const { return m_standard; }
    FW_HIDDEN FwColorWell* customGrid() const { return m_custom; }
    FW_HIDDEN FwColorPicker* picker() const { return m_picker; }
    FW_HIDDEN FwColorLuminancePicker* valueStrip() const { return m_strip; }
    FW_HIDDEN FwColorShower* panel() const { return m_panel; }
    FW_HIDDEN QPushButton* addCustomButton() const { return m_addButton; }
    FW_HIDDEN int nextCustomIndex() const { return m_nextCustom; }

signals:
    void currentColorChanged(const QColor& colour);
    void colorSelected(const QColor& colour);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void _q_addCustom();
    void _q_newHsv(int h, int s, int v);
    void _q_newColorTypedIn(QRgb rgb);
    void _q_newCustom(int row, int column);
    void _q_newStandard(int row, int column);

private:
    void init(const QColor& initial);
    void buildLayout();

    FwColorWell* m_standard = nullptr;
    FwColorWell* m_custom = nullptr;
    FwColorPicker* m_picker = nullptr;
    FwColorLuminancePicker* m_strip = nullptr;
    FwColorShower* m_panel = nullptr;
    QLabel* m_basicLabel = nullptr;
    QLabel* m_customLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QColor m_selected;
    int m_nextCustom = 0;
    bool m_smallDesktop = false;
    FwChooserForm::ReceiverLink m_link;
};
