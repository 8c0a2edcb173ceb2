#pragma once

#include "FwExport.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLocalServer;

// One running instance per product: the first process holds a lock file and listens on a
// per-user local socket; a later one asks it to raise its published window and stops.
class FW_API FwSingleInstance : public QObject {
    Q_OBJECT
public:
    static FwSingleInstance* instance();
    static void release();
    ~FwSingleInstance() override;

    bool isAppRunnabled() const { return m_bRunnable; }
    void setTopLevelWidget(QWidget* widget);
    QWidget* topLevelWidget() const { return m_pTopLevelWidget; }
    void bringTopLevelWidgetToFront();

private:
    explicit FwSingleInstance(const QString& name);
    void onNewConnection();

    bool m_bRunnable = true;
    int m_nLockFd = -1;                  // flock'ed for this process's lifetime
    QLocalServer* m_pServer = nullptr;   // child of the singleton
    QPointer<QWidget> m_pTopLevelWidget; // not owned

    static FwSingleInstance* m_pInstance;
};
