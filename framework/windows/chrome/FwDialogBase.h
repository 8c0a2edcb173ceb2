#pragma once

#include "FwExport.h"

#include <QDialog>

class FwBackgroundWidget;
class FwWidgetFrame;
class QMenu;
class QMenuBar;

// Base of every skinned framework dialog. The derived class builds its interface with a
// QFrame "fwDialogExClient" that has a vertical box layout, then calls
// postCreateDerivedDialog. exec counts the dialogs inside their modal loop.
class FW_API FwDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit FwDialogBase(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~FwDialogBase() override;

    // Attaches the frame and places the caption; false (caption hidden) when the client
    // frame or its layout is missing, or when it already ran.
    bool postCreateDerivedDialog(bool showTitleBar, bool extendedTitleBar, QMenuBar* menuBar);

    void setWindowFlags(Qt::WindowFlags type);
    void setWindowFlagsEx(int flags);
    int windowFlagsEx() const;
    void setSysBtnSpaceStyle(bool on);
    bool menuBtnSetMenu(QMenu* menu);

    // The number of framework dialogs inside exec right now.
    static int getPopupDialogCount();
    // Makes the dialog modal, fits and shows it without entering a loop; with several
    // screens it is centred over reference (else its parent, else the primary screen)
    // and kept inside that screen's work area.
    void adjuestDlgSizeAndShow(QWidget* reference);

    // Test hook: the number of screens adjuestDlgSizeAndShow sees (0: the real one).
    FW_HIDDEN static void setScreenCountForTest(int count);

    FwWidgetFrame* widgetFrame() const { return m_pFrame; }
    FwBackgroundWidget* backgroundWidget() const { return m_pBackground; }

public slots:
    int exec() override;
    void on_skinChanged(const QString& strSkinName);
    void on_languageChanged(const QString& strLangName);

signals:
    void windowFlagsChanged(int flag);
    void windowFlagsExChanged(int flag);

protected:
    void updateWindowMask();
    void resizeEvent(QResizeEvent* event) override;

private:
    FwWidgetFrame* m_pFrame = nullptr;
    FwBackgroundWidget* m_pBackground = nullptr;

    static int g_nPopupDialogCount;
    static int m_nScreenCountForTest;
};
