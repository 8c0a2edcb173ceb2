#pragma once

// One application object and isolated folders for the framework's fuzz targets.

#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace fuzzkit {

class QtWorld {
public:
    static QtWorld& get() {
        static QtWorld world;
        return world;
    }
    QString appDir() const { return m_tmp.path() + QStringLiteral("/app"); }

    // Fresh singletons that read their files from the isolated folders.
    void resetSingletons() {
        FwSettings::release();
        FwProductInfo::release();
        FwResourceMgr::release();
    }

private:
    QtWorld() : m_app(m_argc, m_argv) {
        QDir().mkpath(appDir() + QStringLiteral("/product"));
        FwResourceMgr::setResourcesPathOverride(appDir());
        FwSettings::setStoreRootOverride(m_tmp.path() + QStringLiteral("/config"));
    }

    int m_argc = 1;
    char m_name[8] = "fuzzer";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
    QTemporaryDir m_tmp;
};

} // namespace fuzzkit
