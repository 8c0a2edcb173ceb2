#pragma once

// Path helpers shared by the foundation classes; not part of the library's interface.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace fwpath {

inline QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Creates the folder with its missing parents; returns it whether or not that worked.
inline QString ensureDir(const QString& dir) {
    if (!dir.isEmpty() && !QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    return dir;
}

// A name from a description file kept to one path component: separators and control
// characters become "_", "." and ".." gain a leading "_"; empty stays empty.
inline QString pathComponent(const QString& name) {
    QString safe = name;
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe.prepend(QLatin1Char('_'));
    return safe;
}

// base + "/" + the name as one path component; an empty name gives base.
inline QString childPath(const QString& base, const QString& name) {
    if (name.isEmpty())
        return base;
    return base + QLatin1Char('/') + pathComponent(name);
}

} // namespace fwpath
