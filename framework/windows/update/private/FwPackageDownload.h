#pragma once

// The network and file side of the update package download: resume across sessions
// through two part files, an MD5 digest published beside the package, and the verified
// hand-over of the finished file. The download dialog drives it and asks the user.

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkAccessManager;

class FwPackageDownload : public QObject {
    Q_OBJECT
public:
    // The settings key that lets an old server hand out its package over plain http.
    static const char* const kAllowHttpKey;

    explicit FwPackageDownload(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~FwPackageDownload() override;

    // The package's file name: the decoded last segment of the address's path. A segment
    // that could name anything else (empty, ".", "..", separators, control characters)
    // gives a fixed name that keeps the original suffix when that is plain.
    static QString packageFileName(const QUrl& address);
    // Whether the settings (kAllowHttpKey) let plain http through.
    static bool httpAllowedBySettings();
    // Only http and https, and http only when allowHttp is set.
    static bool isDownloadAddress(const QUrl& address, bool allowHttp);
    // The first whitespace-separated token of a digest file, lowercased; empty when it is
    // no MD5 digest.
    static QString digestFromText(const QByteArray& text);
    // The file's MD5 as lowercase hex, read in pieces; empty when it cannot be read.
    static QString fileDigest(const QString& path);
    // "0 B", "999 B", "0.98 KB", "1.00 MB" ... (thresholds 1000, divisor 1024).
    static QString formatFileSize(double value);

    // false (and nothing set) for an address that may not be downloaded.
    bool setAddress(const QString& address, bool allowHttp);
    QUrl address() const { return m_address; }
    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    QString partDataPath() const; // "<folder>/<name>.part2"
    QString resumePath() const;   // "<folder>/<name>.part1"
    QString packagePath() const;  // "<folder>/<name>"

    // Reads the resume file; the offset counts only when the part data file has exactly
    // that size. Sets the received count and the start offset.
    qint64 loadResumeState();
    qint64 receivedCount() const { return m_received; }
    // The package size, 0 until known; -1 when the server gave no length.
    qint64 total() const { return m_total; }
    QString expectedDigest() const { return m_digest; }
    bool isRunning() const { return m_data || m_digestReply; }
    // The last attempt held the verified bytes but could not put the package in place;
    // the part files are kept, so the next attempt only finishes.
    bool installFailed() const { return m_installFailed; }

    // One attempt. The digest is fetched when asked or when none is held yet; a
    // complete part file that failed its digest is dropped and fetched from byte 0, its
    // digest with it.
    void start(bool fetchDigest);
    // Stops the data transfer first, then saves the resume state; nothing more is reported.
    void cancel();

    // Fetches the digest (when none is held) and checks a package already in the folder.
    void checkExistingPackage();
    // Hands the package to the desktop, checking its digest once more right before, so
    // that nothing but the verified file is ever opened; false when it was not opened.
    bool openVerifiedPackage();

signals:
    void progress(qint64 received, qint64 total);
    // Both replies of an attempt have finished; on success the package is in place.
    void finished(bool verified);
    void existingPackageChecked(bool verified);

private:
    enum class Reception { Undecided, Append, Restart, AlreadyComplete, Refused };

    void requestDigest();
    void onDigestFinished();
    void onDataReadyRead();
    void onDataFinished();
    void decideReception();
    bool openPartFile(bool truncate);
    void saveResumeState();
    void completeIfDone();
    bool installVerifiedFile();
    void dropReply(QPointer<QNetworkReply>& reply);

    QNetworkAccessManager* m_manager;
    QUrl m_address;
    QString m_name;
    QString m_folder;
    qint64 m_received = 0;
    qint64 m_startOffset = 0;
    qint64 m_total = 0;
    QString m_digest;
    bool m_digestPending = false;
    bool m_checkingExisting = false;
    bool m_partComplete = false; // the last attempt ended with the whole package held
    bool m_partMismatch = false; // ... and those bytes failed the digest
    bool m_installFailed = false;
    bool m_cancelled = false;
    Reception m_reception = Reception::Undecided;
    QPointer<QNetworkReply> m_data;
    QPointer<QNetworkReply> m_digestReply;
    QFile* m_part = nullptr;
};
