/*
 * Forwards the feedback question to whichever window is bound, asking the FwMainWindowBase first,
 * and answers false when neither is. setMainwindow replaces both pointers at once, so binding one
 * kind of window drops the other.
 */
#include "FwCommonMainWindowInt.h"

#include "FwMainWindowBase.h"
#include "FwNativeMainWindow.h"

FwCommonMainWindowInt::FwCommonMainWindowInt(FwMainWindowBase* base, FwNativeMainWindow* native)
    : m_pMainWindowBase(base), m_pNativeMainWindow(native) {}

FwCommonMainWindowInt::~FwCommonMainWindowInt() = default;

void FwCommonMainWindowInt::setMainwindow(FwMainWindowBase* base, FwNativeMainWindow* native) {
    m_pMainWindowBase = base;
    m_pNativeMainWindow = native;
}

bool FwCommonMainWindowInt::popFeedbackDlg(bool show) {
    if (m_pMainWindowBase)
        return m_pMainWindowBase->popFeedbackDlg(show);
    if (m_pNativeMainWindow)
        return m_pNativeMainWindow->popFeedbackDlg(show);
    return false;
}

void FwCommonMainWindowInt::controlAboutDlg(QWidget*) {}
