/*
 * Declares a string list view that reports its current row by a signal, and a font dialog that
 * holds three of them for family, style and size. The dialog keeps family, style, size and writing
 * system in members of its own, apart from the widgets that show them. selectedFont() reads a
 * stored font and is a separate call from currentFont(), so one must not stand in for the other.
 */
#pragma once

#include "FwChooserLink.h"
#include "FwDialogBase.h"
#include "FwExport.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QListView>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStringListModel;

// A read-only list of texts that tells which row became current.
class FwFontListView : public QListView {
    Q_OBJECT
public:
    explicit FwFontListView(QWidget* parent);

    // Hides the view's non-virtual model() to return the string list type; through a QListView
    // pointer the call still gives a plain QAbstractItemModel.
    QStringListModel* model() const;
    void setCurrentItem(int row);
    int count() const;
    QString currentText() const;
    QString text(int row) const;

signals:
    void highlighted(int row);

protected:
    // Qt calls this when the current index moves, by mouse, keyboard or code alike; the index is
    // invalid, with row -1, when no row is current.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// The skinned font chooser: writing system, family, style and size lists with their
// edit lines, strikeout and underline, and a sample line. Fixed in size, scaled to the
// screen.
class FW_API FwFontDialog : public FwDialogBase {
    Q_OBJECT
public:
    explicit FwFontDialog(QWidget* parent = nullptr);
    explicit FwFontDialog(const QFont& initial, QWidget* parent = nullptr);
    ~FwFontDialog() override;

    void setCurrentFont(const QFont& font);
    QFont currentFont() const;
    QFont selectedFont() const { return m_selectedFont; }

    // Hides any inherited open(), so a form without arguments must be called through the base
    // class. The member is a string as made by SLOT() or SIGNAL().
    void open(QObject* receiver, const char* member);
    // QDialog's accept() and reject() both end here, so one override sees OK and Cancel alike.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Test hooks: the parts.
    FW_HIDDEN FwFontListView* familyList() const { return m_familyList; }
    FW_HIDDEN FwFontListView* styleList() const { return m_styleList; }
    FW_HIDDEN FwFontListView* sizeList() const { return m_sizeList; }
    FW_HIDDEN QLineEdit* sizeEdit() const { return m_sizeEdit; }
    FW_HIDDEN QLineEdit* sampleEdit() const { return m_sampleEdit; }
    FW_HIDDEN QCheckBox* strikeoutSwitch() const { return m_strikeout; }
    FW_HIDDEN QComboBox* writingSystemCombo() const { return m_writingSystemCombo; }

signals:
    void currentFontChanged(const QFont& font);
    void fontSelected(const QFont& font);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void _q_writingSystemHighlighted(int index);
    void _q_familyHighlighted(int row);
    void _q_styleHighlighted(int row);
    void _q_sizeHighlighted(int row);
    void _q_sizeChanged(const QString& text);
    void _q_updateSample();

private:
    void init();
    void buildLayout();
    void retranslateStrings();
    void updateFamilies();
    void updateStyles();
    void updateSizes();
    bool selectsAssociatedText() const;
    static void fitToContent(FwFontListView* list);
    // Makes a row current as the dialog's own choice, without the list's signal.
    static void chooseRow(FwFontListView* list, int row);

    QLabel* m_familyLabel = nullptr;
    QLineEdit* m_familyEdit = nullptr;
    FwFontListView* m_familyList = nullptr;
    QLabel* m_styleLabel = nullptr;
    QLineEdit* m_styleEdit = nullptr;
    FwFontListView* m_styleList = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    FwFontListView* m_sizeList = nullptr;
    QGroupBox* m_effects = nullptr;
    QCheckBox* m_strikeout = nullptr;
    QCheckBox* m_underline = nullptr;
    QGroupBox* m_sample = nullptr;
    QLineEdit* m_sampleEdit = nullptr;
    QLabel* m_writingSystemLabel = nullptr;
    QComboBox* m_writingSystemCombo = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QFontDatabase m_fdb;
    QString m_family;
    int m_writingSystem = 0;
    QString m_style;
    int m_size = 0;
    bool m_smoothScalable = false;
    QFont m_selectedFont;
    // Remembers one receiver and slot; release() must get the same sender and signal that
    // connect() got.
    FwChooserForm::ReceiverLink m_link;
};
