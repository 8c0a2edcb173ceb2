// Single instance between real processes: a small host program plays each instance.
#include "FwSingleInstancePrivate.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString helperPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
           QStringLiteral("/fw_single_instance_helper");
}

class Instance {
public:
    // Its log lines come in the same output as its own lines.
    explicit Instance(
        const QString& product, const QStringList& extra = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(environment);
        m_process.start(helperPath(), QStringList{product} + extra);
    }
    ~Instance() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits for the line on the helper's output; lines read before are kept.
    bool waitForLine(const QByteArray& line, int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.split('\n').contains(line))
                return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        }
    }
    QByteArray outputSoFar() {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    int waitForExit(int timeoutMs = 20000) {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        m_output += m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    void killHard() {
        m_process.kill(); // SIGKILL: nothing of the process gets to clean up
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

constexpr int kSecondInstanceExit = 3;

TEST(SingleInstance, SecondStartIsRefusedAndRestoresTheFirstInstancesWindow) {
    ASSERT_TRUE(QFileInfo::exists(helperPath()));
    Instance first(QStringLiteral("Video Studio"));
    ASSERT_TRUE(first.waitForLine("ready"));

    Instance second(QStringLiteral("Video Studio"));
    EXPECT_EQ(second.waitForExit(), kSecondInstanceExit);
    EXPECT_TRUE(second.outputSoFar().contains("second"));
    EXPECT_TRUE(first.waitForLine("raised"));
}

TEST(SingleInstance, NextStartAfterTheFirstWasKilledBecomesTheFirstInstance) {
    auto first = std::make_unique<Instance>(QStringLiteral("Video Studio"));
    ASSERT_TRUE(first->waitForLine("ready"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        first->killHard();
        first = std::make_unique<Instance>(QStringLiteral("Video Studio"));
        ASSERT_TRUE(first->waitForLine("ready"));
    }
    Instance second(QStringLiteral("Video Studio"));
    EXPECT_EQ(second.waitForExit(), kSecondInstanceExit);
    EXPECT_TRUE(first->waitForLine("raised"));
}

TEST(SingleInstance, DifferentProductsRunSideBySide) {
    // The second name would climb out of the runtime folder if used as it stands.
    Instance a(QStringLiteral("Video Studio"));
    Instance b(QStringLiteral("../Video Studio/.."));
    Instance c(QStringLiteral("Audio Studio"));
    EXPECT_TRUE(a.waitForLine("ready"));
    EXPECT_TRUE(b.waitForLine("ready"));
    EXPECT_TRUE(c.waitForLine("ready"));
}

TEST(SingleInstance, SecondStartBeforeTheWindowIsPublishedRaisesNothing) {
    Instance first(QStringLiteral("Video Studio"), {QStringLiteral("--no-publish")});
    ASSERT_TRUE(first.waitForLine("ready"));
    Instance second(QStringLiteral("Video Studio"));
    EXPECT_EQ(second.waitForExit(), kSecondInstanceExit);
    // The second start returns only after the first answered, so its output is complete.
    EXPECT_FALSE(first.waitForLine("raised", 300));
}

// ---- folders and peers that are not ours ----------------------------------------------

constexpr uid_t kOtherUser = 65534; // nobody

// As root, a folder of another user (open to all, as one planted in a shared folder is).
bool makeForeignFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chmod(name.constData(), 0777) == 0 &&
           ::chown(name.constData(), kOtherUser, kOtherUser) == 0;
}

// The environment of an instance whose temporary folder is tmp, without a runtime folder
// variable and with the toolkit's fallback runtime folder taken by a plain file, as another
// user may plant it: the toolkit then has no runtime folder to give.
QProcessEnvironment withoutRuntimeFolder(const QString& tmp) {
    const passwd* user = ::getpwuid(::geteuid());
    QFile planted(tmp + QStringLiteral("/runtime-") +
                  QString::fromLocal8Bit(user ? user->pw_name : ""));
    if (planted.open(QIODevice::WriteOnly))
        planted.write("planted");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// Without a runtime folder the lock used to fall back to the shared temporary folder, where
// another user could hold it first and the product never started.
TEST(SingleInstance, ALockHeldInTheSharedTemporaryFolderCannotKeepTheProductFromStarting) {
    QTemporaryDir tmp;
    const QProcessEnvironment env = withoutRuntimeFolder(tmp.path());
    const QString planted = tmp.filePath(QStringLiteral("Video Studio.lock"));
    const int held = ::open(QFile::encodeName(planted).constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    Instance first(QStringLiteral("Video Studio"), {}, env);
    EXPECT_TRUE(first.waitForLine("ready")) << first.outputSoFar().constData();
    const QString own = tmp.filePath(QStringLiteral("fw-instance-%1").arg(::geteuid()));
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/Video Studio.lock")));
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    Instance second(QStringLiteral("Video Studio"), {}, env);
    EXPECT_EQ(second.waitForExit(), kSecondInstanceExit);
    EXPECT_TRUE(first.waitForLine("raised"));
    ::close(held);
}

TEST(SingleInstance, AFallbackFolderOfAnotherUserIsRefusedAndTheProductRunsUnguarded) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    QTemporaryDir tmp;
    const QProcessEnvironment env = withoutRuntimeFolder(tmp.path());
    const QString planted = tmp.filePath(QStringLiteral("fw-instance-0"));
    ASSERT_TRUE(makeForeignFolder(planted));
    Instance first(QStringLiteral("Video Studio"), {}, env);
    Instance second(QStringLiteral("Video Studio"), {}, env);
    EXPECT_TRUE(first.waitForLine("ready"));
    EXPECT_TRUE(second.waitForLine("ready"));
    EXPECT_TRUE(first.outputSoFar().contains("running as the only instance"));
    EXPECT_TRUE(QDir(planted).isEmpty());
}

// Where no socket can be made, a second start could never reach the first: every start
// runs, and says why.
struct UnlistenableRow {
    const char* name;
    int folderNameLength;
    bool blockedSocket; // a folder stands where the socket would be
    const char* logged;
};

class UnlistenableSocket : public ::testing::TestWithParam<UnlistenableRow> {};

TEST_P(UnlistenableSocket, IsLoggedAndEveryStartRuns) {
    const UnlistenableRow& row = GetParam();
    QTemporaryDir tmp;
    const QString runtime = tmp.filePath(QString(row.folderNameLength, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    if (row.blockedSocket) {
        ASSERT_TRUE(QDir(runtime).mkpath(QStringLiteral("Video Studio.sock/x")));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    Instance first(QStringLiteral("Video Studio"), {}, env);
    ASSERT_TRUE(first.waitForLine("ready"));
    Instance second(QStringLiteral("Video Studio"), {}, env);
    EXPECT_TRUE(second.waitForLine("ready")) << second.outputSoFar().constData();
    EXPECT_TRUE(first.outputSoFar().contains(row.logged)) << first.outputSoFar().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnlistenableSocket,
    ::testing::Values(UnlistenableRow{"PathTooLongForTheSystem", 100, false, "is too long"},
                      UnlistenableRow{"ListeningRefused", 4, true, "cannot listen on"}),
    [](const ::testing::TestParamInfo<UnlistenableRow>& info) {
        return std::string(info.param.name);
    });

// A listener of another user at the path is not asked: it could only pretend to be us.
TEST(SingleInstance, AListenerOfAnotherUserIsNotAskedToShow) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a listener as another user needs root";
    // In the shared temporary folder, which the other user can reach; removed at the end.
    QTemporaryDir dir(QStringLiteral("/tmp/fw-peer-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("s.sock")));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user's listener: answers "ok" to anything and exits 1 if it was asked.
        ::alarm(20);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 1) != 0)
            ::_exit(2);
        (void)!::write(ready[1], "r", 1);
        const int peer = ::accept(listener, nullptr, nullptr);
        char request[8] = {};
        const ssize_t got = ::read(peer, request, sizeof(request));
        (void)!::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        ::_exit(got > 0 ? 1 : 0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(fw::askRunningInstanceToShow(QFile::decodeName(path)));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener was asked";
}

TEST(SingleInstance, APeerOfThisUserIsRecognised) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(fw::peerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(fw::peerIsThisUser(-1));
}

} // namespace
