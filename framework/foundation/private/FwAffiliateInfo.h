#pragma once

#include "FwProductInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// The reseller's description ("affiliate.xml") and its web requests: the daily
// affiliate-control request and the install and uninstall counting requests.
class FwAffiliateInfo : public QObject {
    Q_OBJECT
public:
    static FwAffiliateInfo* instance();
    // The singleton when it exists; queries use it so that they create nothing.
    static FwAffiliateInfo* existing() { return m_pInstance; }
    // Drops the singleton so that a later start reads the reseller files and the gate anew.
    static void release();

    void setNetworkAccessManager(QNetworkAccessManager* manager);
    bool parseAffiliateInfo(const QString& content);
    bool requestAffiliateControl();
    void accessCountingUrl(bool install, bool wait);
    static void writeAffiliateLog(const QString& text);

    // A text or tri-state of the description; empty or 2 while the gate is 0.
    QString text(FwProductInfo::AffiliateText which) const;
    int state(FwProductInfo::AffiliateState which) const;
    QString customVersion() const;
    // Not gated.
    QString affiliateType() const { return m_strAffiliateType; }
    QString affiliateId() const { return m_strAffiliateId; }
    bool showHomePageLinkOnAbout() const { return m_bShowHomePageOnAbout; }
    bool popFeedbackWhenSupportHidden() const { return m_bPopFeedbackWhenSupportHidden; }
    int gate() const { return m_nGate; }

    // "true" hides (0), "false" shows (1), "1" and "0" as they are, else 2.
    static int parseControlState(const QString& text);

    // The affiliate types of the two known reseller families (type codes "1" and "2").
    static void setAffiliateTypeFamilies(const QStringList& first, const QStringList& second);
    static QString affiliateTypeCode(const QString& affiliateType);

    // How long an awaited counting request may take.
    static constexpr int kCountingWaitMs = 3000;

private slots:
    void onReplyFinished();

private:
    FwAffiliateInfo();

    QString m_strAffiliateType;
    QString m_strAffiliateId;
    QString m_strCustomVersion;
    QString m_texts[FwProductInfo::AT_FacebookUrl + 1];
    int m_nGate = 1;
    int m_states[FwProductInfo::AS_AfterUninstallCounting + 1];
    bool m_bShowHomePageOnAbout = true;
    bool m_bPopFeedbackWhenSupportHidden = true;
    QPointer<QNetworkAccessManager> m_pNAM;
    QPointer<QNetworkReply> m_pControlReply;

    static FwAffiliateInfo* m_pInstance;
    static QStringList s_firstFamily;
    static QStringList s_secondFamily;
};
