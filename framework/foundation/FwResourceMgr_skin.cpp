// Skins and style sheets of FwResourceMgr.
#include "FwResourceMgr.h"

#include "FwProductInfo.h"
#include "FwResourceFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QResource>
#include <QScreen>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace {

// QResource wants its root as an absolute path without the ":" of resource paths.
QString registrationRoot(const QString& root) {
    return root.startsWith(QLatin1Char(':')) ? root.mid(1) : root;
}

// The nine style sheets of one folder, in the order they are joined.
QStringList styleSheetNames() {
    const QString p = FwResourceMgr::platform();
    const QString v = FwResourceMgr::versionString();
    return {
        QStringLiteral("skin_public.css"),
        QStringLiteral("skin_public") + p + QStringLiteral(".css"),
        QStringLiteral("skin_public") + v + QStringLiteral(".css"),
        QStringLiteral("skin.css"),
        QStringLiteral("skin_") + p + QStringLiteral(".css"),
        QStringLiteral("skin_") + v + QStringLiteral(".css"),
        QStringLiteral("skin_project.css"),
        QStringLiteral("skin_project") + p + QStringLiteral(".css"),
        QStringLiteral("skin_project") + v + QStringLiteral(".css"),
    };
}

// The folders being composed, outermost first. A folder that holds a link to one of
// its parents, or a resource file that maps itself back into its own folder, would
// otherwise be composed without end.
QStringList& foldersInComposition() {
    static QStringList folders;
    return folders;
}

QString compositionKey(const QString& folder) {
    if (folder.startsWith(QLatin1Char(':')))
        return QDir::cleanPath(folder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

bool readUtf8(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// N times the factor, truncated toward zero; a product beyond the range of long long
// saturates instead of wrapping.
long long scaledLength(long long n, double scale) {
    const double product = double(n) * scale;
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (std::isnan(product))
        return 0;
    if (product >= kLimit)
        return std::numeric_limits<long long>::max();
    if (product <= -kLimit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(product);
}

} // namespace

QStringList FwResourceMgr::installSkins() const {
    return m_installedSkins;
}

bool FwResourceMgr::isSkinInstalled(const QString& name) const {
    return m_installedSkins.contains(name, Qt::CaseSensitive);
}

QString FwResourceMgr::preferedSkin() const {
    return m_installedSkins.isEmpty() ? QString() : m_installedSkins.first();
}

QString FwResourceMgr::currentSkin() const {
    return m_strCurrentSkin;
}

QString FwResourceMgr::nativeSkinName(const QString& name) const {
    // Translation keys are read as UTF-8: a Latin-1 key would turn every accented or
    // non-Latin folder name into question marks or broken characters.
    const QByteArray source = name.toUtf8();
    return QCoreApplication::translate("FwResourceMgr", source.constData());
}

void FwResourceMgr::filterUnallowedSkins() {
    const FwProductInfo* product = FwProductInfo::instance();
    if (product->filterProductResources())
        removeUnallowed(m_installedSkins, product->allowedSkins());
}

void FwResourceMgr::removeUnallowed(QStringList& installed, const QStringList& allowed) {
    if (allowed.isEmpty())
        return;
    for (int i = installed.size() - 1; i >= 0; --i) {
        if (!allowed.contains(installed.at(i), Qt::CaseSensitive))
            installed.removeAt(i);
    }
}

void FwResourceMgr::setCurrentSkin(const QString& name) {
    if (!isSkinInstalled(name))
        return;
    for (int i = m_skinResourceFiles.size() - 1; i >= 0; --i)
        QResource::unregisterResource(m_skinResourceFiles.at(i), registrationRoot(m_strSkinRCRoot));
    m_skinResourceFiles.clear();

    m_strCurrentSkin = name;
    m_strSkinRCRoot = QStringLiteral(":/skin/") + name;

    QString folder;
    const QString rcc = skinDir() + QLatin1Char('/') + name + QStringLiteral(".rcc");
    const QString subFolder = skinDir() + QLatin1Char('/') + name;
    if (QFileInfo(rcc).isFile()) {
        if (!fw::registerResourceFile(rcc, registrationRoot(m_strSkinRCRoot))) {
            // The chosen skin is stored and would be chosen again at every start: the
            // product's default skin takes its place.
            const QString fallback = FwProductInfo::instance()->defaultSkin();
            if (fallback != name)
                setCurrentSkin(fallback);
            return;
        }
        m_skinResourceFiles.append(rcc);
        folder = m_strSkinRCRoot;
    } else if (QFileInfo(subFolder).isDir()) {
        folder = subFolder;
    } else {
        return;
    }

    QString css;
    makeUpCSS(folder, css);
    css = fitUserScreen(css, getZoomDPI());
    if (qApp)
        qApp->setStyleSheet(css);
    emit skinChanged(m_strCurrentSkin);
}

void FwResourceMgr::makeUpCSS(const QString& folder, QString& css) {
    QStringList& composing = foldersInComposition();
    const QString key = compositionKey(folder);
    if (composing.contains(key))
        return;
    composing.append(key);
    struct Pop {
        QStringList& list;
        ~Pop() { list.removeLast(); }
    } pop{composing};

    const QDir dir(folder);
    for (const QString& name : styleSheetNames()) {
        const QString path = folder + QLatin1Char('/') + name;
        QString text;
        if (!QFileInfo(path).isFile() || !readUtf8(path, text))
            continue;
        // A sheet names its own folder as ":/", whether that lies in a resource or on disk.
        text.replace(QStringLiteral(":/"), folder + QLatin1Char('/'));
        css += text;
    }

    const QStringList nested =
        dir.entryList({QStringLiteral("*.rcc")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : nested) {
        const QString path = folder + QLatin1Char('/') + file;
        if (!fw::registerResourceFile(path, registrationRoot(m_strSkinRCRoot)))
            continue;
        m_skinResourceFiles.append(path);
        makeUpCSS(m_strSkinRCRoot + QLatin1Char('/') + QFileInfo(file).baseName(), css);
    }

    const QString framework = QStringLiteral("Framework");
    if (QFileInfo(folder + QLatin1Char('/') + framework).isDir())
        makeUpCSS(folder + QLatin1Char('/') + framework, css);

    const QStringList subFolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subFolders) {
        if (sub != framework)
            makeUpCSS(folder + QLatin1Char('/') + sub, css);
    }
}

QString FwResourceMgr::fitUserScreen(const QString& css, double scale) {
    QString result;
    result.reserve(css.size());
    int pos = 0;
    while (true) {
        const int open = css.indexOf(QLatin1String("{{"), pos);
        // A "{{" that is never closed, and any "}}" before it, stay as written.
        const int close = open < 0 ? -1 : css.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0) {
            result += css.midRef(pos);
            return result;
        }
        result += css.midRef(pos, open - pos);
        bool ok = false;
        const long long n = css.midRef(open + 2, close - open - 2).toLongLong(&ok);
        result += QString::number(ok ? scaledLength(n, scale) : 0);
        pos = close + 2;
    }
}

double FwResourceMgr::getZoomDPI() {
    if (!m_bDPIScaleInited) {
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        const double dpi = screen ? screen->logicalDotsPerInchX() : double(stdDPI);
        m_dDPIScale = dpi / double(stdDPI);
        m_bDPIScaleInited = true;
    }
    return m_dDPIScale;
}

void FwResourceMgr::setZoomDPIForTest(double scale) {
    m_dDPIScale = scale;
    m_bDPIScaleInited = true;
}

// Skin files of this product are named after the Windows build they were made for.
QString FwResourceMgr::platform() {
    return QStringLiteral("win");
}

// No Windows version is ever detected here, so the version-specific sheets are those of
// an unknown version.
QString FwResourceMgr::versionString() {
    return QStringLiteral("_unknown_version");
}

QString FwResourceMgr::systemVersion() {
    return QStringLiteral("_unknown_version");
}
