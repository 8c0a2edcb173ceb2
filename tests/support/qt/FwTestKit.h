#pragma once

// Framework test kit: an application folder and a settings store of its own per
// test, enciphered description files and resource files made at test time.
// Header only; suites that use it define FW_DESCRIPTION_KEY and FW_TEST_RCC.

#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <nettle/des.h>

#include <cstring>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace mp::test {

// The platform a suite's windows are drawn on when the environment names none: the
// screenshot suites need a real X server, also when started under a bare xvfb-run.
#ifndef MP_TEST_QPA_PLATFORM
#define MP_TEST_QPA_PLATFORM "offscreen"
#endif

// The one application object of a test process, made on first use when the process
// has none yet (the suite's platform unless one was chosen).
inline QCoreApplication* qtApp() {
    if (QCoreApplication::instance())
        return QCoreApplication::instance();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", MP_TEST_QPA_PLATFORM);
    static int argc = 1;
    static char name[] = "framework_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it must outlive every singleton a test leaves behind.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Releases the framework singletons and points the application folder, the settings
// store and the debug output base into a fresh temporary folder; undoes it all when
// it goes.
class FwLayout {
public:
    FwLayout() {
        qtApp();
        releaseSingletons();
        FwResourceMgr::setResourcesPathOverride(appDir());
        FwSettings::setStoreRootOverride(m_tmp.path() + QStringLiteral("/config"));
        FwResourceMgr::setTestOutputBaseOverride(debugBase());
    }
    ~FwLayout() {
        releaseSingletons();
        FwResourceMgr::setResourcesPathOverride(QString());
        FwSettings::setStoreRootOverride(QString());
        FwResourceMgr::setTestOutputBaseOverride(QString());
    }
    FwLayout(const FwLayout&) = delete;
    FwLayout& operator=(const FwLayout&) = delete;

    static void releaseSingletons() {
        FwSettings::release();
        FwProductInfo::release();
        FwResourceMgr::release();
    }

    QString root() const { return m_tmp.path(); }
    QString appDir() const { return m_tmp.path() + QStringLiteral("/app"); }
    QString debugBase() const { return m_tmp.path() + QStringLiteral("/debug"); }
    QString path(const QString& rel) const { return appDir() + QLatin1Char('/') + rel; }

    // Writes bytes to a file below the application folder, making its folders.
    QString write(const QString& rel, const QByteArray& bytes) const {
        const QString file = path(rel);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return file;
    }
    QString mkdir(const QString& rel) const {
        QDir().mkpath(path(rel));
        return path(rel);
    }

private:
    QTemporaryDir m_tmp;
};

// What the packaging tool writes: the text padded with zero bytes to whole blocks
// and enciphered block by block with the description key.
inline QByteArray encipherDescription(const QByteArray& plain,
                                      const char* keyText = FW_DESCRIPTION_KEY) {
    QByteArray data = plain;
    while (data.size() % DES_BLOCK_SIZE != 0)
        data.append('\0');
    uint8_t key[DES_KEY_SIZE] = {};
    for (int i = 0; i < DES_KEY_SIZE && keyText[i] != '\0'; ++i)
        key[i] = static_cast<uint8_t>(keyText[i]);
    des_ctx ctx;
    des_set_key(&ctx, key);
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    des_encrypt(&ctx, static_cast<size_t>(data.size()), bytes, bytes);
    return data;
}

// Packs files (name inside the resource -> contents) into a binary resource file.
inline bool buildResourceFile(const QString& output, const QMap<QString, QByteArray>& files) {
    QTemporaryDir src;
    QByteArray qrc = "<RCC><qresource prefix=\"/\">\n";
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString file = src.path() + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(it.value());
        qrc += "<file>" + it.key().toUtf8() + "</file>\n";
    }
    qrc += "</qresource></RCC>\n";
    const QString qrcPath = src.path() + QStringLiteral("/files.qrc");
    QFile q(qrcPath);
    if (!q.open(QIODevice::WriteOnly))
        return false;
    q.write(qrc);
    q.close();
    QDir().mkpath(QFileInfo(output).absolutePath());
    QProcess rcc;
    rcc.setWorkingDirectory(src.path());
    rcc.start(QStringLiteral(FW_TEST_RCC),
              {QStringLiteral("-binary"), qrcPath, QStringLiteral("-o"), output});
    return rcc.waitForFinished(60000) && rcc.exitStatus() == QProcess::NormalExit &&
           rcc.exitCode() == 0;
}

} // namespace mp::test
