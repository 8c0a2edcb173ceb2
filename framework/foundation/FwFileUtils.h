#pragma once

#include "FwExport.h"

#include <QString>
#include <QStringList>

class QWidget;

// Static file, folder and drive helpers for the host.
class FW_API FwFileUtils {
public:
    static QString makeOSLikePath(const QString& path);
    static QString getCDVolumeName(const QString& driveRoot);
    static quint32 getDeviceIDFromChar(QChar driveLetter);
    static QString getTempDirectory();

    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter);
    static QString getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir);

    static bool isFolderPathWritable(const QString& folder);
    static bool isDVDDiscInDriver(const QString& root);
    static bool isBDDiscInDriver(const QString& root);
    static bool getCDDrivers(QStringList& roots);
    static bool isCDDriver(const QString& path);
};
