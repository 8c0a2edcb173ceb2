// Single instance between real processes: a small host program plays each instance.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

QString helperPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
           QStringLiteral("/fw_single_instance_helper");
}

class Instance {
public:
    explicit Instance(const QString& product, const QStringList& extra = {}) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

} // namespace
