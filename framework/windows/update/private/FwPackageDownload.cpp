#include "FwPackageDownload.h"

#include "FwSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Far above any digest file; a server sending more is not sending a digest.
constexpr qint64 kMaxDigestBytes = 64 * 1024;
// What the toolkit may hold of the package before we take it; it stops reading the
// socket beyond that, so memory does not grow with the package.
constexpr qint64 kDataReadBuffer = 1024 * 1024;
constexpr int kChunkBytes = 256 * 1024;
// The resume file and the progress are brought up to date this often during a transfer;
// more often only costs disk writes and repaints.
constexpr qint64 kResumeSaveIntervalMs = 250;
constexpr qint64 kProgressIntervalMs = 50;
// A transfer that stays silent this long is given up, so a stuck server cannot keep
// the dialog waiting for ever.
constexpr int kTransferTimeoutMs = 60000;

const char* const kFallbackName = "update_package";

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    // Follow a server's move to a mirror, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

bool isPlainSuffix(const QString& suffix) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return plain.match(suffix).hasMatch();
}

// "bytes first-last/length": first, and the length when it is given.
bool parseContentRange(const QByteArray& header, qint64& first, qint64& length) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header));
    if (!m.hasMatch())
        return false;
    bool ok = false;
    first = m.captured(1).toLongLong(&ok);
    if (!ok)
        return false;
    length = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong(&ok);
    return ok;
}

// The explicit embeddings, overrides and isolates and their ends.
bool isBidiControl(QChar c) {
    switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FwPackageDownload::FileIdentity identityOf(const struct stat& st) {
    FwPackageDownload::FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// A plain file with one name, opened without following a link: a link, a second hard
// link or anything else found at the path is removed (never the file behind it) and a
// fresh file made in its place. keep: open what is there; otherwise start empty.
int openOwnFile(const QString& path, bool keep) {
    const QByteArray native = QFile::encodeName(path);
    if (keep) {
        const int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(native.constData());
    return ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace

// Reads a file's first bytes through a descriptor of its own on a thread of its own and
// hands the MD5 state back on the context object's thread, so that a large file never
// holds up the window.
class FwFileHasher {
public:
    using Done = std::function<void(std::shared_ptr<QCryptographicHash> hash, bool ok)>;

    FwFileHasher(int fd, qint64 length, QObject* context, Done done)
        : m_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
        m_thread = std::thread([this, length, context, done = std::move(done)] {
            auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
            std::vector<char> buffer(kChunkBytes);
            qint64 at = 0;
            bool ok = m_fd >= 0;
            while (ok && at < length && !m_stop.load()) {
                const ssize_t n = ::pread(m_fd, buffer.data(),
                                          size_t(qMin<qint64>(kChunkBytes, length - at)), at);
                if (n < 0 && errno == EINTR)
                    continue;
                ok = n > 0;
                if (ok) {
                    hash->addData(buffer.data(), int(n));
                    at += n;
                }
            }
            if (m_stop.load())
                return;
            // Dropped by the toolkit when the context is gone; the owner joins us before.
            QMetaObject::invokeMethod(
                context, [done, hash, ok] { done(hash, ok); }, Qt::QueuedConnection);
        });
    }
    ~FwFileHasher() {
        m_stop.store(true);
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FwFileHasher(const FwFileHasher&) = delete;
    FwFileHasher& operator=(const FwFileHasher&) = delete;

private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

const char* const FwPackageDownload::kAllowHttpKey = "AllowHttpUpdateDownload";

FwPackageDownload::FwPackageDownload(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager) {}

FwPackageDownload::~FwPackageDownload() {
    dropReply(m_data);
    dropReply(m_digestReply);
    closePartFile();
}

QString FwPackageDownload::packageFileName(const QUrl& address) {
    const QString encoded = address.path(QUrl::FullyEncoded);
    const QString segment = encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(segment.toLatin1());
    bool usable = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                  name.toUtf8().size() <= 200;
    // Format characters (the bidirectional controls among them) and line separators make
    // a name show as another one: "setup<U+202E>exe.txt" reads "setuptxt.exe".
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || isBidiControl(c))
            usable = false;
    }
    if (usable)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    return QLatin1String(kFallbackName) +
           (isPlainSuffix(suffix) ? QLatin1Char('.') + suffix : QString());
}

bool FwPackageDownload::httpAllowedBySettings() {
    return FwSettings::instance()->applicationParam(QLatin1String(kAllowHttpKey), false).toBool();
}

bool FwPackageDownload::isDownloadAddress(const QUrl& address, bool allowHttp) {
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("https") || (allowHttp && scheme == QLatin1String("http"));
}

QString FwPackageDownload::digestFromText(const QByteArray& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression md5(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const QString first = QString::fromLatin1(text).split(blanks, Qt::SkipEmptyParts).value(0);
    return md5.match(first).hasMatch() ? first.toLower() : QString();
}

QString FwPackageDownload::formatFileSize(double value) {
    auto unit = [](const char* text) {
        return QCoreApplication::translate("fwFileDownloadDialog", text);
    };
    if (value <= 0)
        value = 0;
    if (value < 1000)
        return QStringLiteral("%1 %2").arg(QString::number(value, 'g', 6), unit("B"));
    const char* const units[] = {"KB", "MB", "GB"};
    value /= 1024;
    int u = 0;
    while (value >= 1000 && u < 2) {
        value /= 1024;
        ++u;
    }
    const char* name = units[u];
    if (u == 2 && value >= 1000) {
        value /= 1024;
        name = "TB";
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), unit(name));
}

bool FwPackageDownload::setAddress(const QString& address, bool allowHttp) {
    const QUrl url(address.trimmed());
    if (!isDownloadAddress(url, allowHttp))
        return false;
    m_address = url;
    m_name = packageFileName(url);
    return true;
}

QString FwPackageDownload::partDataPath() const {
    return packagePath() + QStringLiteral(".part2");
}

QString FwPackageDownload::resumePath() const {
    return packagePath() + QStringLiteral(".part1");
}

QString FwPackageDownload::packagePath() const {
    return m_folder + QLatin1Char('/') + m_name;
}

qint64 FwPackageDownload::loadResumeState() {
    qint64 offset = 0;
    const int fd =
        ::open(QFile::encodeName(resumePath()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        char text[64];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        if (n > 0) {
            bool ok = false;
            const qint64 candidate = QByteArray(text, int(n)).split(':').value(0).toLongLong(&ok);
            struct stat st {};
            if (ok && candidate > 0 &&
                ::lstat(QFile::encodeName(partDataPath()).constData(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= candidate)
                offset = candidate;
        }
    }
    m_received = m_startOffset = offset;
    return offset;
}

void FwPackageDownload::start(bool fetchDigest) {
    if (!m_address.isValid() || m_data)
        return;
    m_cancelled = false;
    m_installFailed = false;
    if (m_partComplete && m_partMismatch) {
        // The whole file is held and does not match the published digest: the bytes
        // are wrong, and resuming would only keep them. The digest may be the stale one,
        // so it is fetched again as well.
        m_digest.clear();
        QFile::remove(partDataPath());
        QFile::remove(resumePath());
        m_received = m_startOffset = m_total = 0;
    }
    m_partComplete = false;
    m_partMismatch = false;
    m_partDigest.clear();
    m_dataEnded = false;
    m_reception = Reception::Undecided;
    if (fetchDigest || m_digest.isEmpty())
        requestDigest();

    if (!openPartFile()) {
        completeIfDone();
        return;
    }
    QNetworkRequest request = makeRequest(m_address);
    if (m_received > 0)
        request.setRawHeader("Range", "Bytes=" + QByteArray::number(m_received) + '-');
    m_data = m_manager ? m_manager->get(request) : nullptr;
    if (!m_data) {
        closePartFile();
        completeIfDone();
        return;
    }
    m_data->setReadBufferSize(kDataReadBuffer);
    connect(m_data, &QNetworkReply::readyRead, this, &FwPackageDownload::onDataReadyRead);
    connect(m_data, &QNetworkReply::finished, this, &FwPackageDownload::onDataFinished);
}

void FwPackageDownload::cancel() {
    m_cancelled = true;
    // The transfer stops before the state is saved, so the saved count is final.
    dropReply(m_data);
    dropReply(m_digestReply);
    m_digestPending = false;
    stopHashing();
    m_checkingExisting = false;
    closePartFile();
    if (m_received > 0)
        saveResumeState();
}

void FwPackageDownload::checkExistingPackage() {
    m_verified = FileIdentity();
    struct stat st {};
    if (::lstat(QFile::encodeName(packagePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        QMetaObject::invokeMethod(
            this, [this] { emit existingPackageChecked(false); }, Qt::QueuedConnection);
        return;
    }
    m_checkingExisting = true;
    if (m_digest.isEmpty()) {
        requestDigest();
        if (m_digestPending)
            return;
    }
    hashExistingPackage();
}

void FwPackageDownload::hashExistingPackage() {
    const int fd =
        ::open(QFile::encodeName(packagePath()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || m_digest.isEmpty()) {
        if (fd >= 0)
            ::close(fd);
        m_checkingExisting = false;
        QMetaObject::invokeMethod(
            this, [this] { emit existingPackageChecked(false); }, Qt::QueuedConnection);
        return;
    }
    const FileIdentity id = identityOf(st);
    const quint64 generation = ++m_hashGeneration;
    m_hasher = std::make_unique<FwFileHasher>(
        fd, id.size, this,
        [this, id, generation](std::shared_ptr<QCryptographicHash> hash, bool ok) {
            if (generation != m_hashGeneration)
                return;
            m_hasher.reset();
            m_checkingExisting = false;
            const bool verified = ok && QString::fromLatin1(hash->result().toHex()) == m_digest;
            if (verified)
                m_verified = id;
            emit existingPackageChecked(verified);
        });
    ::close(fd);
}

bool FwPackageDownload::openVerifiedPackage() {
    const QString package = packagePath();
    struct stat st {};
    if (m_digest.isEmpty() || m_verified.size < 0 ||
        ::lstat(QFile::encodeName(package).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !(identityOf(st) == m_verified))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(package).absoluteFilePath()));
}

void FwPackageDownload::requestDigest() {
    if (m_digestReply || !m_manager)
        return;
    QUrl url = m_address;
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".md5"), QUrl::StrictMode);
    m_digestPending = true;
    m_digestReply = m_manager->get(makeRequest(url));
    QNetworkReply* reply = m_digestReply;
    // Held by the toolkit up to one byte past the cap, so the cap is seen as it is passed.
    reply->setReadBufferSize(kMaxDigestBytes + 1);
    auto bound = [reply] {
        if (reply->bytesAvailable() > kMaxDigestBytes)
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, bound);
    connect(reply, &QNetworkReply::finished, this, &FwPackageDownload::onDigestFinished);
}

void FwPackageDownload::onDigestFinished() {
    QNetworkReply* reply = m_digestReply;
    if (!reply || sender() != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        const QString digest = digestFromText(reply->read(kMaxDigestBytes));
        if (!digest.isEmpty())
            m_digest = digest;
    }
    dropReply(m_digestReply);
    m_digestPending = false;
    if (m_checkingExisting) {
        hashExistingPackage();
        return;
    }
    completeIfDone();
}

void FwPackageDownload::decideReception() {
    if (m_reception != Reception::Undecided || !m_data)
        return;
    const int status = m_data->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 length = m_data->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_reception = Reception::Refused;
    if (m_partFd < 0) {
        // The part file could not be had: nothing is received.
    } else if (status == 206) {
        qint64 first = -1;
        qint64 whole = -1;
        if (parseContentRange(m_data->rawHeader("Content-Range"), first, whole) &&
            first == m_received) {
            m_reception = Reception::Append;
            if (m_total == 0)
                m_total = whole > 0 ? whole : (length > 0 ? m_startOffset + length : -1);
        }
    } else if (status == 200) {
        // The server ignored the range: the whole package comes again from byte 0.
        if (::ftruncate(m_partFd, 0) == 0 && ::lseek(m_partFd, 0, SEEK_SET) == 0) {
            m_reception = Reception::Restart;
            m_received = m_startOffset = 0;
            m_total = length > 0 ? length : -1;
            stopHashing();
            m_hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
            m_hashed = 0;
        }
    } else if (status == 416 && m_received > 0) {
        m_reception = Reception::AlreadyComplete;
        m_total = m_received;
    }
    if (m_reception != Reception::Refused) {
        m_lastProgressMs = nowMs();
        m_reportedReceived = m_received;
        emit progress(m_received, m_total);
    }
}

bool FwPackageDownload::openPartFile() {
    closePartFile();
    if (!QDir().mkpath(m_folder))
        return false;
    // A count of 0 means nothing held is ours to keep: stale bytes there are dropped.
    m_partFd = openOwnFile(partDataPath(), m_received > 0);
    struct stat st {};
    if (m_partFd < 0 || ::fstat(m_partFd, &st) != 0) {
        closePartFile();
        return false;
    }
    if (st.st_size < m_received) {
        // Not the file the count was saved for (a link or a shorter file was there).
        m_received = m_startOffset = 0;
        m_hash.reset();
        m_hashed = 0;
    }
    // Bytes past the saved count may be from a write the count never saw. A file already
    // of that size is left alone: a truncation makes some file systems flush it on close.
    if ((st.st_size != m_received && ::ftruncate(m_partFd, m_received) != 0) ||
        ::lseek(m_partFd, m_received, SEEK_SET) < 0) {
        closePartFile();
        return false;
    }
    if (m_hash && m_hashed == m_received)
        return true; // a retry in this session goes on with the digest it has
    m_hash.reset();
    m_hashed = 0;
    if (m_received == 0) {
        m_hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
        return true;
    }
    // The bytes of an earlier session are read once on a thread; the new ones wait in the
    // reply's bounded buffer meanwhile.
    const qint64 held = m_received;
    const quint64 generation = ++m_hashGeneration;
    m_hasher = std::make_unique<FwFileHasher>(
        m_partFd, held, this,
        [this, held, generation](std::shared_ptr<QCryptographicHash> hash, bool ok) {
            if (generation != m_hashGeneration)
                return;
            m_hasher.reset();
            if (!ok) {
                // The held bytes cannot be read back: the digest cannot be trusted.
                m_reception = Reception::Refused;
                if (m_data)
                    m_data->abort();
                return;
            }
            m_hash = std::move(hash);
            m_hashed = held;
            processData();
        });
    return true;
}

void FwPackageDownload::closePartFile() {
    stopHashing();
    if (m_partFd >= 0)
        ::close(m_partFd);
    m_partFd = -1;
}

bool FwPackageDownload::writePart(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(m_partFd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void FwPackageDownload::onDataReadyRead() {
    if (m_cancelled || !m_data || sender() != m_data)
        return;
    processData();
}

void FwPackageDownload::processData() {
    if (m_cancelled || !m_data)
        return;
    // The held bytes' digest may be ready before the answer's head has arrived.
    if (m_reception == Reception::Undecided && !m_dataEnded &&
        !m_data->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    decideReception();
    // Bytes of an error answer or of a refused range are never written, nor read further.
    if (m_partFd < 0 || (m_reception != Reception::Append && m_reception != Reception::Restart)) {
        if (m_dataEnded)
            finishData();
        else if (m_reception == Reception::Refused && m_data->isRunning())
            m_data->abort();
        return;
    }
    if (!m_hash)
        return; // the held bytes are still being read; the reply's buffer holds the rest
    if (m_buffer.empty())
        m_buffer.resize(kChunkBytes);
    // Everything the reply holds is taken: it is bounded by the read buffer, and the
    // toolkit reads the socket again only once it was taken.
    while (m_data->bytesAvailable() > 0) {
        const qint64 n = m_data->read(m_buffer.data(), kChunkBytes);
        if (n <= 0)
            break;
        // A server sending more than it announced is not sending the package.
        if ((m_total > 0 && m_received + n > m_total) || !writePart(m_buffer.data(), n)) {
            m_reception = Reception::Refused;
            m_data->abort();
            return;
        }
        m_hash->addData(m_buffer.data(), int(n));
        m_received += n;
        m_hashed = m_received;
    }
    const qint64 now = nowMs();
    if (now - m_lastSaveMs >= kResumeSaveIntervalMs) {
        m_lastSaveMs = now;
        saveResumeState();
    }
    if (m_dataEnded) {
        finishData();
        return;
    }
    // The first bytes at once, then a few times a second.
    if (m_reportedReceived == m_startOffset || now - m_lastProgressMs >= kProgressIntervalMs) {
        m_lastProgressMs = now;
        m_reportedReceived = m_received;
        emit progress(m_received, m_total);
    }
}

void FwPackageDownload::onDataFinished() {
    if (m_cancelled || !m_data || sender() != m_data)
        return;
    m_dataEnded = true;
    processData();
}

void FwPackageDownload::finishData() {
    if (!m_data)
        return;
    const bool clean = m_data->error() == QNetworkReply::NoError;
    const bool held =
        m_reception == Reception::AlreadyComplete ||
        (clean && (m_reception == Reception::Append || m_reception == Reception::Restart));
    if (!m_hash && held && m_hasher)
        return; // waits for the digest of the bytes held from before
    if (m_reception == Reception::AlreadyComplete)
        m_partComplete = m_hash != nullptr;
    else if (clean && (m_reception == Reception::Append || m_reception == Reception::Restart))
        m_partComplete = m_total <= 0 || m_received == m_total;
    if (m_partComplete && m_hash)
        m_partDigest = QString::fromLatin1(m_hash->result().toHex());
    if (m_received > 0 && m_reception != Reception::Refused)
        saveResumeState();
    if (m_reception == Reception::Append || m_reception == Reception::Restart ||
        m_reception == Reception::AlreadyComplete)
        emit progress(m_received, m_total);
    dropReply(m_data);
    completeIfDone();
}

void FwPackageDownload::saveResumeState() {
    if (!QDir().mkpath(m_folder))
        return;
    // Rewritten in place without a sync: a count that did not reach the disk only means
    // the part file holds more than the count says, and the extra bytes are dropped.
    const int fd = openOwnFile(resumePath(), true);
    if (fd < 0)
        return;
    const QByteArray text = QByteArray::number(m_received);
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
    ::close(fd);
}

void FwPackageDownload::completeIfDone() {
    if (m_cancelled || m_data || m_digestPending)
        return;
    bool verified = false;
    if (m_partComplete && !m_digest.isEmpty()) {
        m_partMismatch = m_partDigest != m_digest;
        if (!m_partMismatch) {
            verified = installVerifiedFile();
            m_installFailed = !verified;
        }
    }
    emit finished(verified);
}

bool FwPackageDownload::installVerifiedFile() {
    // The verified part file itself becomes the package: a rename, never a copy, so the
    // package in the folder is always the file whose digest matched.
    struct stat st {};
    const QByteArray part = QFile::encodeName(partDataPath());
    if (m_partFd < 0 || ::fstat(m_partFd, &st) != 0 || st.st_size != m_received)
        return false;
    const FileIdentity id = identityOf(st);
    closePartFile();
    // On failure the part files stay for the next attempt, which then only finishes.
    if (::rename(part.constData(), QFile::encodeName(packagePath()).constData()) != 0)
        return false;
    QFile::remove(resumePath());
    m_verified = id;
    m_partComplete = false;
    m_received = m_startOffset = 0;
    m_hash.reset();
    m_hashed = 0;
    return true;
}

void FwPackageDownload::stopHashing() {
    // A result already on its way is recognised as stale by its generation.
    ++m_hashGeneration;
    m_hasher.reset();
}

void FwPackageDownload::dropReply(QPointer<QNetworkReply>& reply) {
    if (!reply)
        return;
    QNetworkReply* r = reply;
    reply = nullptr;
    r->disconnect(this);
    if (r->isRunning())
        r->abort();
    r->deleteLater();
}
