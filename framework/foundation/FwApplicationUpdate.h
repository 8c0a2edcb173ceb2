#pragma once

#include "FwExport.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QDomElement;
class QNetworkReply;

// Asks the product's update server whether a newer version exists, keeps the offer for
// the update dialogs and stores the download address and update rules in the settings.
class FW_API FwApplicationUpdate : public QObject {
    Q_OBJECT
public:
    explicit FwApplicationUpdate(QObject* parent = nullptr);
    ~FwApplicationUpdate() override;

    void setNetworkAccessManager(QNetworkAccessManager* manager);
    void setUpdateRequestUrl(const QString& url);

    bool checkApplicationUpdate(QString& reason);
    bool sendCheckUpdateRequest(QString& reason);
    void cancelUpdateCheck();

    QString newVersion() const { return m_strNewVersion; }
    QString downloadUrl() const { return m_strDownloadUrl; }
    QString historyHtml() const { return m_strHistory; }

    // A check that got no answer in this time fails like a network error.
    static constexpr int kDefaultTimeoutMs = 30000;
    FW_HIDDEN void setRequestTimeout(int ms) { m_nTimeoutMs = ms; }

signals:
    void appUpdateCheckResult(bool bNewVersion, const QString& strReason);

private slots:
    void onReplyFinished();

private:
    void readUpdateAnswer(const QDomElement& root);

    QPointer<QNetworkAccessManager> m_pNAM; // owned by Framework or the host
    QPointer<QNetworkReply> m_pReply;
    QString m_strNewVersion;
    QString m_strDownloadUrl;
    QString m_strHistory;
    QString m_strUpdateRequestUrl;
    int m_nTimeoutMs = kDefaultTimeoutMs;
};
