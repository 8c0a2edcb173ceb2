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
#include <QSaveFile>

namespace {

// Far above any digest file; a server sending more is not sending a digest.
constexpr qint64 kMaxDigestBytes = 64 * 1024;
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

} // namespace

const char* const FwPackageDownload::kAllowHttpKey = "AllowHttpUpdateDownload";

FwPackageDownload::FwPackageDownload(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager) {}

FwPackageDownload::~FwPackageDownload() {
    dropReply(m_data);
    dropReply(m_digestReply);
    delete m_part;
}

QString FwPackageDownload::packageFileName(const QUrl& address) {
    const QString encoded = address.path(QUrl::FullyEncoded);
    const QString segment = encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(segment.toLatin1());
    bool usable = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                  name.toUtf8().size() <= 200;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            usable = false;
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

QString FwPackageDownload::fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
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
    QFile resume(resumePath());
    if (resume.open(QIODevice::ReadOnly)) {
        const QByteArray text = resume.read(64);
        if (!text.isEmpty()) {
            bool ok = false;
            const qint64 candidate = text.split(':').value(0).toLongLong(&ok);
            const QFileInfo part(partDataPath());
            if (ok && candidate > 0 && part.isFile() && part.size() == candidate)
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
    m_reception = Reception::Undecided;
    if (fetchDigest || m_digest.isEmpty())
        requestDigest();

    QNetworkRequest request = makeRequest(m_address);
    if (m_received > 0)
        request.setRawHeader("Range", "Bytes=" + QByteArray::number(m_received) + '-');
    m_data = m_manager ? m_manager->get(request) : nullptr;
    if (!m_data) {
        completeIfDone();
        return;
    }
    connect(m_data, &QNetworkReply::readyRead, this, &FwPackageDownload::onDataReadyRead);
    connect(m_data, &QNetworkReply::finished, this, &FwPackageDownload::onDataFinished);
}

void FwPackageDownload::cancel() {
    m_cancelled = true;
    // The transfer stops before the state is saved, so the saved count is final.
    dropReply(m_data);
    dropReply(m_digestReply);
    m_digestPending = false;
    if (m_part) {
        m_part->close();
        delete m_part;
        m_part = nullptr;
    }
    if (m_received > 0)
        saveResumeState();
}

void FwPackageDownload::checkExistingPackage() {
    m_checkingExisting = true;
    if (!QFileInfo(packagePath()).isFile()) {
        m_checkingExisting = false;
        QMetaObject::invokeMethod(
            this, [this] { emit existingPackageChecked(false); }, Qt::QueuedConnection);
        return;
    }
    if (m_digest.isEmpty()) {
        requestDigest();
        return;
    }
    m_checkingExisting = false;
    const bool verified = fileDigest(packagePath()) == m_digest;
    QMetaObject::invokeMethod(
        this, [this, verified] { emit existingPackageChecked(verified); }, Qt::QueuedConnection);
}

bool FwPackageDownload::openVerifiedPackage() {
    const QString package = packagePath();
    if (m_digest.isEmpty() || !QFileInfo(package).isFile() || fileDigest(package) != m_digest)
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
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxDigestBytes)
            reply->abort();
    });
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
        m_checkingExisting = false;
        emit existingPackageChecked(!m_digest.isEmpty() && fileDigest(packagePath()) == m_digest);
    }
    completeIfDone();
}

void FwPackageDownload::decideReception() {
    if (m_reception != Reception::Undecided || !m_data)
        return;
    const int status = m_data->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 length = m_data->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_reception = Reception::Refused;
    if (status == 206) {
        qint64 first = -1;
        qint64 whole = -1;
        if (parseContentRange(m_data->rawHeader("Content-Range"), first, whole) &&
            first == m_received && openPartFile(false)) {
            m_reception = Reception::Append;
            if (m_total == 0)
                m_total = whole > 0 ? whole : (length > 0 ? m_startOffset + length : -1);
        }
    } else if (status == 200) {
        // The server ignored the range: the whole package comes again from byte 0.
        if (openPartFile(true)) {
            m_reception = Reception::Restart;
            m_received = m_startOffset = 0;
            m_total = length > 0 ? length : -1;
        }
    } else if (status == 416 && m_received > 0) {
        m_reception = Reception::AlreadyComplete;
        m_total = m_received;
    }
    if (m_reception != Reception::Refused)
        emit progress(m_received, m_total);
}

bool FwPackageDownload::openPartFile(bool truncate) {
    if (!QDir().mkpath(m_folder))
        return false;
    delete m_part;
    m_part = new QFile(partDataPath());
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    if (m_part->open(mode))
        return true;
    delete m_part;
    m_part = nullptr;
    return false;
}

void FwPackageDownload::onDataReadyRead() {
    if (m_cancelled || !m_data || sender() != m_data)
        return;
    decideReception();
    const QByteArray bytes = m_data->readAll();
    // Bytes of an error answer or of a refused range are never written.
    if (m_data->error() != QNetworkReply::NoError || !m_part ||
        (m_reception != Reception::Append && m_reception != Reception::Restart))
        return;
    if (m_part->write(bytes) != bytes.size()) {
        m_reception = Reception::Refused;
        m_data->abort();
        return;
    }
    m_part->flush();
    m_received = m_part->size();
    saveResumeState();
    emit progress(m_received, m_total);
}

void FwPackageDownload::onDataFinished() {
    if (m_cancelled || !m_data || sender() != m_data)
        return;
    onDataReadyRead();
    decideReception();
    const bool clean = m_data->error() == QNetworkReply::NoError;
    if (m_reception == Reception::AlreadyComplete)
        m_partComplete = true;
    else if (clean && (m_reception == Reception::Append || m_reception == Reception::Restart))
        m_partComplete = m_total <= 0 || m_received == m_total;
    if (m_part) {
        m_part->close();
        delete m_part;
        m_part = nullptr;
    }
    dropReply(m_data);
    completeIfDone();
}

void FwPackageDownload::saveResumeState() {
    if (!QDir().mkpath(m_folder))
        return;
    QSaveFile resume(resumePath());
    if (resume.open(QIODevice::WriteOnly)) {
        resume.write(QByteArray::number(m_received));
        resume.commit();
    }
}

void FwPackageDownload::completeIfDone() {
    if (m_cancelled || m_data || m_digestPending)
        return;
    bool verified = false;
    if (m_partComplete && !m_digest.isEmpty()) {
        m_partMismatch = fileDigest(partDataPath()) != m_digest;
        if (!m_partMismatch) {
            verified = installVerifiedFile();
            m_installFailed = !verified;
        }
    }
    emit finished(verified);
}

bool FwPackageDownload::installVerifiedFile() {
    // Copy, check the copy, and only then put it in the package's place: a package in
    // the folder is always one whose digest matched.
    const QString temporary = m_folder + QStringLiteral("/.") + m_name + QStringLiteral(".verify");
    QFile::remove(temporary);
    if (!QFile::copy(partDataPath(), temporary))
        return false;
    const QString package = packagePath();
    if (fileDigest(temporary) != m_digest ||
        (QFileInfo::exists(package) && !QFile::remove(package)) ||
        !QFile::rename(temporary, package)) {
        QFile::remove(temporary);
        return false;
    }
    QFile::remove(resumePath());
    QFile::remove(partDataPath());
    m_partComplete = false;
    return true;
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
