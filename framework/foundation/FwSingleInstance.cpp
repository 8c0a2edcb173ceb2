#include "FwSingleInstance.h"

#include "FwPathUtil.h"
#include "FwProductInfo.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FwSingleInstance* FwSingleInstance::m_pInstance = nullptr;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "ok\n";
constexpr int kAskTimeoutMs = 2000;

QString runtimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

// Where the lock file and the socket of a product live: its name made one file name
// in the runtime folder, short enough for a local socket path (107 bytes); a long
// name keeps a digest of the whole.
QString instanceBasePath(const QString& productName) {
    const QString dir = runtimeDir();
    const QString path =
        fwpath::childPath(dir, productName.isEmpty() ? QStringLiteral("_") : productName);
    QString name = path.mid(dir.size() + 1);
    constexpr int kMaxBytes = 48;
    if (name.toUtf8().size() > kMaxBytes) {
        const QByteArray digest =
            QCryptographicHash::hash(productName.toUtf8(), QCryptographicHash::Md5).toHex();
        while (name.toUtf8().size() > kMaxBytes - 13)
            name.chop(name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
        name += QLatin1Char('-') + QString::fromLatin1(digest.left(12));
    }
    return dir + QLatin1Char('/') + name;
}

} // namespace

FwSingleInstance* FwSingleInstance::instance() {
    if (!m_pInstance)
        m_pInstance = new FwSingleInstance(FwProductInfo::instance()->productNativeName());
    return m_pInstance;
}

void FwSingleInstance::release() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

FwSingleInstance::FwSingleInstance(const QString& name) : QObject(nullptr) {
    const QString base = instanceBasePath(name);
    const QString lockPath = base + QStringLiteral(".lock");
    const QString serverPath = base + QStringLiteral(".sock");

    m_nLockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_nLockFd < 0) {
        m_bRunnable = false;
        return;
    }
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_nLockFd);
        m_nLockFd = -1;
        m_bRunnable = false;
        if (err == EWOULDBLOCK)
            askFirstInstanceToShow(serverPath);
        return;
    }
    // The lock is ours, so a socket file left by a killed first instance is stale.
    QLocalServer::removeServer(serverPath);
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &FwSingleInstance::onNewConnection);
    m_pServer->listen(serverPath);
}

FwSingleInstance::~FwSingleInstance() {
    if (m_pServer)
        m_pServer->close();
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

bool FwSingleInstance::askFirstInstanceToShow(const QString& serverPath) {
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kAskTimeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kAskTimeoutMs))
        return false;
    // The answer only tells that the first instance handled the request.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAskTimeoutMs))
            return false;
    }
    return socket.readLine() == kShownAnswer;
}

void FwSingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort(); // not one of ours
                return;
            }
            if (socket->readLine() == kShowRequest) {
                bringTopLevelWidgetToFront();
                socket->write(kShownAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

void FwSingleInstance::setTopLevelWidget(QWidget* widget) {
    // Only the first instance publishes; a later one has no server to publish through.
    if (!m_bRunnable || !m_pServer)
        return;
    m_pTopLevelWidget = widget;
}

void FwSingleInstance::bringTopLevelWidgetToFront() {
    if (!m_pTopLevelWidget)
        return;
    QWidget* window = m_pTopLevelWidget->window();
    // Restore keeps a maximised window maximised, as the old restore command did.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    window->update();
    QApplication::alert(window);
}
