#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace fw {

struct MountEntry {
    QString source;     // device or pseudo source
    QString mountPoint; // with the kernel's octal escapes decoded
    QString fsType;
};

// Parses the text of /proc/self/mountinfo; malformed lines are skipped.
QVector<MountEntry> parseMountInfo(const QByteArray& text);
// Mount points of optical devices (/dev/sr*, also through a symlink such as /dev/cdrom).
QStringList opticalMountPoints(const QVector<MountEntry>& mounts);
// True when path is the mount point or lies below it.
bool pathIsUnder(const QString& path, const QString& mountPoint);

} // namespace fw
