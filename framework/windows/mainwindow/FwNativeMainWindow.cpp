/*
 * Puts the shared window core behind a QMainWindow: the constructor makes the core and connects
 * its services, and a skin change goes straight to it, with no mask to update.
 */
#include "FwNativeMainWindow.h"

#include "FwMainWindowForwards.h"

#define FW_BIND_NATIVE(callbacks) callbacks->setMainwindow(nullptr, m_w)
FW_MAIN_WINDOW_CORE(FwNativeMainWindow, FW_BIND_NATIVE)

FwNativeMainWindow::FwNativeMainWindow(QWidget* parent, Qt::WindowFlags f)
    : QMainWindow(parent, f) {
    m_core = new Core(this);
    m_core->connectServices();
}

FwNativeMainWindow::~FwNativeMainWindow() = default;

void FwNativeMainWindow::on_skinChanged(const QString& strSkinName) {
    m_core->skinChanged(strSkinName);
}

FW_MAIN_WINDOW_FORWARDS(FwNativeMainWindow, QMainWindow)
