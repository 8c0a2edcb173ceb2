#pragma once

// Translation files made at test time; suites that use it define FW_TEST_LRELEASE.

#include "FwTestKit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <ostream>

// Readable failure messages for byte texts (FwTestKit.h prints QString).
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

namespace mp::test {

using Messages = QList<QPair<QString, QString>>; // source text, translation

// Compiles one context of translations into a .qm file with lrelease.
inline bool buildTranslation(const QString& qmPath, const QString& context,
                             const Messages& messages) {
    QTemporaryDir src;
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                    "<TS version=\"2.1\">\n<context>\n<name>" +
                    context.toHtmlEscaped().toUtf8() + "</name>\n";
    for (const auto& m : messages) {
        ts += "<message><source>" + m.first.toHtmlEscaped().toUtf8() + "</source><translation>" +
              m.second.toHtmlEscaped().toUtf8() + "</translation></message>\n";
    }
    ts += "</context>\n</TS>\n";
    const QString tsPath = src.path() + QStringLiteral("/messages.ts");
    QFile f(tsPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ts);
    f.close();
    QDir().mkpath(QFileInfo(qmPath).absolutePath());
    QProcess lrelease;
    lrelease.start(QStringLiteral(FW_TEST_LRELEASE),
                   {QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath});
    return lrelease.waitForFinished(60000) && lrelease.exitStatus() == QProcess::NormalExit &&
           lrelease.exitCode() == 0 && QFileInfo::exists(qmPath);
}

// Runs the event loop until the condition holds or the time is up; true when it holds.
template <class Condition> bool waitFor(Condition condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace mp::test
