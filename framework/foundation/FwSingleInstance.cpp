#include "FwSingleInstance.h"

#include "FwLog.h"
#include "FwPathUtil.h"
#include "FwProductInfo.h"
#include "FwSingleInstancePrivate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

FwSingleInstance* FwSingleInstance::m_pInstance = nullptr;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "ok\n";
constexpr int kAskTimeoutMs = 2000;

// A real folder (no link) of this user that nobody else may enter.
bool isPrivateFolder(const QString& dir) {
    struct stat st = {};
    return !dir.isEmpty() && ::lstat(QFile::encodeName(dir).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the lock file and the socket of a product live: its name made one file name in
// the folder, kept short; a long name keeps a digest of the whole.
QString instanceBasePath(const QString& dir, const QString& productName) {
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

namespace fw {

QString instanceFolder() {
    // Another user's folder (a runtime variable kept after su, a planted /tmp/runtime-<user>)
    // would let that user take the lock or answer on the socket first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/fw-instance-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

bool peerIsThisUser(qintptr descriptor) {
    struct ucred peer = {};
    socklen_t length = sizeof(peer);
    return descriptor >= 0 &&
           ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof(peer) && peer.uid == ::geteuid();
}

bool askRunningInstanceToShow(const QString& serverPath) {
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kAskTimeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        qCWarning(fwLog, "single instance: %s is served by another user; not asked",
                  qUtf8Printable(serverPath));
        return false;
    }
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

} // namespace fw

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
    // Where no lock and socket of ours can be had, this process runs unguarded rather than
    // let anyone else decide that it must not run.
    const QString dir = fw::instanceFolder();
    if (dir.isEmpty()) {
        qCWarning(fwLog,
                  "single instance: no folder of this user's own for the lock under %s; "
                  "running as the only instance",
                  qUtf8Printable(QDir::tempPath()));
        return;
    }
    const QString base = instanceBasePath(dir, name);
    const QString lockPath = base + QStringLiteral(".lock");
    const QString serverPath = base + QStringLiteral(".sock");
    const int pathBytes = QFile::encodeName(serverPath).size();
    if (pathBytes > fw::kMaxSocketPathBytes) {
        qCWarning(fwLog,
                  "single instance: socket path of %d bytes is too long (at most %d): %s; "
                  "running as the only instance",
                  pathBytes, fw::kMaxSocketPathBytes, qUtf8Printable(serverPath));
        return;
    }

    m_nLockFd = ::open(QFile::encodeName(lockPath).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nLockFd < 0) {
        qCWarning(fwLog, "single instance: cannot open %s: %s", qUtf8Printable(lockPath),
                  std::strerror(errno));
        m_bRunnable = false;
        return;
    }
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_nLockFd);
        m_nLockFd = -1;
        m_bRunnable = false;
        if (err == EWOULDBLOCK)
            fw::askRunningInstanceToShow(serverPath);
        return;
    }
    // The lock is ours, so a socket file left by a killed first instance is stale.
    QLocalServer::removeServer(serverPath);
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &FwSingleInstance::onNewConnection);
    if (!m_pServer->listen(serverPath)) {
        // Holding the lock without a socket would send every later start away unanswered.
        qCWarning(fwLog, "single instance: cannot listen on %s: %s; running as the only instance",
                  qUtf8Printable(serverPath), qUtf8Printable(m_pServer->errorString()));
        delete m_pServer;
        m_pServer = nullptr;
        ::close(m_nLockFd);
        m_nLockFd = -1;
    }
}

FwSingleInstance::~FwSingleInstance() {
    if (m_pServer)
        m_pServer->close();
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

void FwSingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fw::peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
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
