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

#include <memory>
#include <vector>

class FwFileHasher;
class QCryptographicHash;
class QNetworkAccessManager;

class FwPackageDownload : public QObject {
    Q_OBJECT
public:
    // The settings key that lets an old server hand out its package over plain http.
    static const char* const kAllowHttpKey;

    explicit FwPackageDownload(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~FwPackageDownload() override;

    // The package's file name: the decoded last segment of the address's path. A segment
    // that could name anything else or show as another name (empty, ".", "..", separators,
    // control, format and bidirectional control characters) gives a fixed name that keeps
    // the original suffix when that is plain.
    static QString packageFileName(const QUrl& address);
    // Whether the settings (kAllowHttpKey) let plain http through.
    static bool httpAllowedBySettings();
    // Only http and https, and http only when allowHttp is set.
    static bool isDownloadAddress(const QUrl& address, bool allowHttp);
    // The first whitespace-separated token of a digest file, lowercased; empty when it is
    // no MD5 digest.
    static QString digestFromText(const QByteArray& text);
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

    // Reads the resume file; the offset counts only when the part data file is a plain file
    // holding at least that many bytes (the count is saved a few times a second, so the
    // file may have run ahead of it; the bytes past it are dropped). Sets the received
    // count and the start offset.
    qint64 loadResumeState();
    qint64 receivedCount() const { return m_received; }
    // The package size, 0 until known; -1 when the server gave no length.
    qint64 total() const { return m_total; }
    QString expectedDigest() const { return m_digest; }
    bool isRunning() const { return m_data || m_digestReply || m_hasher; }
    // The last attempt held the verified bytes but could not put the package in place;
    // the part files are kept, so the next attempt only finishes.
    bool installFailed() const { return m_installFailed; }

    // One attempt. The digest is fetched when asked or when none is held yet; a
    // complete part file that failed its digest is dropped and fetched from byte 0, its
    // digest with it.
    void start(bool fetchDigest);
    // Stops the data transfer and any digest work first, then saves the resume state;
    // nothing more is reported.
    void cancel();

    // Fetches the digest (when none is held) and checks a package already in the folder;
    // the file is read on a thread of its own.
    void checkExistingPackage();
    // Hands the package to the desktop when it is still the very file whose digest matched
    // (same file, size and modification time), so that nothing but the verified file is
    // ever opened; false when it was not opened.
    bool openVerifiedPackage();

    // The identity of a file on disk, to know it again without reading it.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileIdentity& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modifiedNs == o.modifiedNs;
        }
    };

signals:
    void progress(qint64 received, qint64 total);
    // Both replies of an attempt have finished; on success the package is in place.
    void finished(bool verified);
    void existingPackageChecked(bool verified);

private:
    enum class Reception { Undecided, Append, Restart, AlreadyComplete, Refused };

    void requestDigest();
    void onDigestFinished();
    void hashExistingPackage();
    void onDataReadyRead();
    void onDataFinished();
    void processData();
    void finishData();
    void decideReception();
    bool openPartFile();
    void closePartFile();
    bool writePart(const char* data, qint64 size);
    void saveResumeState();
    void saveResumeStateNowAndThen();
    void completeIfDone();
    bool installVerifiedFile();
    void stopHashing();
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
    bool m_dataEnded = false; // the data reply finished; its last bytes may still wait
    Reception m_reception = Reception::Undecided;
    QPointer<QNetworkReply> m_data;
    QPointer<QNetworkReply> m_digestReply;
    int m_partFd = -1;
    // MD5 of the part file's first m_hashed bytes, fed as the bytes arrive; null while the
    // bytes held from an earlier session are still being read.
    std::shared_ptr<QCryptographicHash> m_hash;
    qint64 m_hashed = 0;
    std::unique_ptr<FwFileHasher> m_hasher;
    quint64 m_hashGeneration = 0;
    QString m_partDigest;    // of the whole part file once complete
    FileIdentity m_verified; // the package whose digest matched; size -1: none
    qint64 m_lastSaveMs = 0;
    qint64 m_lastProgressMs = 0;
    qint64 m_reportedReceived = 0;
    std::vector<char> m_buffer;
};
