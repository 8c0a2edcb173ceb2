#include "FwFileUtils.h"

#include "FwFileUtilsPrivate.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

// Undoes escapes of the form prefix + digits in the given base: mountinfo writes
// blanks, tabs and backslashes as \ooo, udev unsafe label bytes as \xHH.
QString decodeEscapes(const QByteArray& in, const QByteArray& prefix, int digits, int base) {
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in.mid(i, prefix.size()) == prefix && i + prefix.size() + digits <= in.size()) {
            bool ok = false;
            const int value = in.mid(i + prefix.size(), digits).toInt(&ok, base);
            if (ok && value < 256) {
                out += char(value);
                i += prefix.size() + digits - 1;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

QString decodeMountField(const QByteArray& field) {
    return decodeEscapes(field, "\\", 3, 8);
}

bool isOpticalDevice(const QString& source) {
    QString device = source;
    const QFileInfo info(source);
    if (info.isSymLink())
        device = info.canonicalFilePath();
    if (!device.startsWith(QLatin1String("/dev/sr")))
        return false;
    const QStringRef number = device.midRef(7);
    if (number.isEmpty())
        return false;
    for (QChar c : number) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

QVector<MountEntry> currentMounts(bool* ok) {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return parseMountInfo(file.readAll());
}

bool hasEntry(const QString& root, std::initializer_list<const char*> names) {
    const QStringList entries = QDir(root).entryList();
    for (const char* name : names) {
        if (entries.contains(QLatin1String(name), Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace

QVector<MountEntry> parseMountInfo(const QByteArray& text) {
    QVector<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const int dash = fields.indexOf("-");
        // id, parent, device, root, mount point, options, optional fields, "-", type, source
        if (dash < 6 || fields.size() < dash + 3)
            continue;
        MountEntry entry;
        entry.mountPoint = decodeMountField(fields[4]);
        entry.fsType = decodeMountField(fields[dash + 1]);
        entry.source = decodeMountField(fields[dash + 2]);
        mounts.append(entry);
    }
    return mounts;
}

QStringList opticalMountPoints(const QVector<MountEntry>& mounts) {
    QStringList roots;
    for (const MountEntry& m : mounts) {
        if (isOpticalDevice(m.source) && !roots.contains(m.mountPoint))
            roots.append(m.mountPoint);
    }
    return roots;
}

bool pathIsUnder(const QString& path, const QString& mountPoint) {
    if (mountPoint.isEmpty())
        return false;
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace fw

QString FwFileUtils::makeOSLikePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString FwFileUtils::getCDVolumeName(const QString& driveRoot) {
    bool ok = false;
    const QVector<fw::MountEntry> mounts = fw::currentMounts(&ok);
    QString root = QDir::cleanPath(driveRoot);
    for (const fw::MountEntry& m : mounts) {
        if (m.mountPoint != root || !m.fsType.startsWith(QLatin1String("udf")))
            continue;
        // The label is the by-label link that points at the mounted device.
        const QString device = QFileInfo(m.source).canonicalFilePath();
        QDir labels(QStringLiteral("/dev/disk/by-label"));
        for (const QFileInfo& link : labels.entryInfoList(QDir::System | QDir::Files)) {
            if (link.canonicalFilePath() == device)
                return fw::decodeEscapes(link.fileName().toUtf8(), "\\x", 2, 16).left(260);
        }
        return QString();
    }
    return QString();
}

quint32 FwFileUtils::getDeviceIDFromChar(QChar driveLetter) {
    const int shift = int(driveLetter.toLower().unicode()) - 'a';
    return quint32(1) << (unsigned(shift) & 31u);
}

QString FwFileUtils::getTempDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString FwFileUtils::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FwFileUtils::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QStringList FwFileUtils::getOpenFileNames(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString FwFileUtils::getExistingDirectory(QWidget* parent, const QString& caption,
                                          const QString& dir) {
    return QFileDialog::getExistingDirectory(
        parent, caption, dir, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool FwFileUtils::isFolderPathWritable(const QString& folder) {
    // The probe is created only where nothing is, not even a link, so that a name planted
    // in a folder others can write to never makes us write or remove anything else.
    QFile file;
    for (int n = -1;; ++n) {
        file.setFileName(n < 0 ? folder + QStringLiteral("/1.temp")
                               : folder + QStringLiteral("/1(%1).temp").arg(n));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
            break;
        const QFileInfo taken(file.fileName());
        if (!taken.exists() && !taken.isSymLink())
            return false;
    }
    struct stat created = {};
    const bool known = ::fstat(file.handle(), &created) == 0;
    const bool written = file.write("1234567890", 10) == 10 && file.flush();
    file.close();
    // Removed only while the name still is the file made here.
    struct stat now = {};
    const QByteArray path = QFile::encodeName(file.fileName());
    const bool ours = known && ::lstat(path.constData(), &now) == 0 &&
                      now.st_dev == created.st_dev && now.st_ino == created.st_ino;
    const bool removed = ours && ::unlink(path.constData()) == 0;
    return written && file.error() == QFileDevice::NoError && removed;
}

bool FwFileUtils::isDVDDiscInDriver(const QString& root) {
    return fw::hasEntry(root, {"VIDEO_TS"});
}

bool FwFileUtils::isBDDiscInDriver(const QString& root) {
    return fw::hasEntry(root, {"BDMV", "BDAV"});
}

bool FwFileUtils::getCDDrivers(QStringList& roots) {
    roots.clear();
    bool ok = false;
    const QVector<fw::MountEntry> mounts = fw::currentMounts(&ok);
    if (!ok)
        return false;
    roots = fw::opticalMountPoints(mounts);
    return true;
}

bool FwFileUtils::isCDDriver(const QString& path) {
    QStringList roots;
    if (!getCDDrivers(roots))
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString& root : roots) {
        if (fw::pathIsUnder(clean, root))
            return true;
    }
    return false;
}
