#pragma once

#include "FwExport.h"

class FwMainWindowBase;
class FwNativeMainWindow;
class QWidget;

// The host's way back into its own code from a main window, which owns it. The host
// installs its own subclass; this default forwards the feedback question to the window
// and leaves the about dialog as it is.
class FW_API FwCommonMainWindowInt {
public:
    explicit FwCommonMainWindowInt(FwMainWindowBase* base = nullptr,
                                   FwNativeMainWindow* native = nullptr);
    void setMainwindow(FwMainWindowBase* base, FwNativeMainWindow* native);
    FwMainWindowBase* mainWindowBase() const { return m_pMainWindowBase; }
    FwNativeMainWindow* nativeMainWindow() const { return m_pNativeMainWindow; }

    // show false only asks whether a feedback dialog exists; show true shows it.
    virtual bool popFeedbackDlg(bool show);
    // Called by the about dialog with its client frame after each fill of its contents.
    virtual void controlAboutDlg(QWidget* client);
    virtual ~FwCommonMainWindowInt();

private:
    FwMainWindowBase* m_pMainWindowBase = nullptr;
    FwNativeMainWindow* m_pNativeMainWindow = nullptr;
};
