#pragma once

#include "FwDialogBase.h"

#include <QColor>
#include <QString>

#include <functional>

class QFrame;
class QLabel;

// The about dialog: the product's name and version in one of three layouts chosen by
// the skin, the home-page and support links, the rights line and the about image. The
// host adjusts it through a hook that gets the client frame after each fill.
class FwAboutDlg : public FwDialogBase {
    Q_OBJECT
    Q_PROPERTY(bool horzProductVersion READ horzProductVersion WRITE setHorzProductVersion)
    Q_PROPERTY(QColor linkFontColor READ linkFontColor WRITE setLinkFontColor)
    Q_PROPERTY(bool onlyProductVersion READ onlyProductVersion WRITE setOnlyProductVersion)
public:
    using ClientHook = std::function<void(QWidget* client)>;

    FwAboutDlg(QWidget* parent, ClientHook afterFill);
    ~FwAboutDlg() override;

    // Builds the dialog over window and runs it modally.
    static void runOver(QWidget* window, ClientHook afterFill);

    bool horzProductVersion() const { return m_horz; }
    void setHorzProductVersion(bool on);
    QColor linkFontColor() const { return m_linkColor; }
    void setLinkFontColor(const QColor& colour);
    bool onlyProductVersion() const { return m_only; }
    void setOnlyProductVersion(bool on);

    void updateVersionLayout();
    void updateAboutInfo();

    // A link to address as rich text, the address escaped; coloured when colour is valid.
    static QString linkHtml(const QString& address, const QColor& colour);
    struct Line {
        QString text;
        bool rich = false;
        bool visible = false;
    };
    // The home-page label by its affiliate state and the hidden-link switch.
    static Line homePageLine(int state, bool onlyShowLinkWhenHidden, const QString& address,
                             const QColor& colour);
    static Line supportLine(int state, const QString& address, const QColor& colour);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildForm();
    void retranslateUi();
    static void applyLine(QLabel* label, const Line& line);

    ClientHook m_afterFill;
    bool m_horz = true;
    bool m_only = false;
    QColor m_linkColor;
    QFrame* m_client = nullptr;
    QFrame* m_horzFrame = nullptr;
    QFrame* m_vertFrame = nullptr;
    QFrame* m_onlyFrame = nullptr;
    QLabel* m_image = nullptr;
    QLabel* m_product = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_product2 = nullptr;
    QLabel* m_version2 = nullptr;
    QLabel* m_onlyVersion = nullptr;
    QLabel* m_homePage = nullptr;
    QLabel* m_support = nullptr;
    QLabel* m_copyright = nullptr;
};
