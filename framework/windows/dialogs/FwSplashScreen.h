#pragma once

#include "FwExport.h"

#include <QString>
#include <QWidget>

class QLabel;
class QMovie;

// The splash window a host shows while it starts: message, version and rights labels
// over an optional animated background, laid out by "splashscreen.xml" beside the
// program and scaled to the screen.
class FW_API FwSplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit FwSplashScreen(QWidget* parent = nullptr);
    ~FwSplashScreen() override;

    void Init();
    void showMessage(const QString& text);
    void showVersion(const QString& text);
    void showCopyRigth(const QString& text);
    void setBackgroundImage(const QString& path);
    // Brings the widget's window to the front and closes the splash.
    void finish(QWidget* widget);

    // The colours the layout file gives, for the host to apply.
    QString MessageColor() const { return m_messageColor; }
    QString VersionColor() const { return m_versionColor; }
    QString CopyRightColor() const { return m_copyRightColor; }

    // Test hooks: the labels and the background.
    FW_HIDDEN QLabel* messageLabel() const { return m_message; }
    FW_HIDDEN QLabel* versionLabel() const { return m_version; }
    FW_HIDDEN QLabel* copyRightLabel() const { return m_copyRight; }
    FW_HIDDEN QMovie* backgroundMovie() const { return m_movie; }

protected:
    static Qt::Alignment parseHAlign(const QString& word);
    static Qt::Alignment parseVAlign(const QString& word);
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QLabel* m_message = nullptr;
    QLabel* m_copyRight = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_background = nullptr;
    QMovie* m_movie = nullptr;
    QString m_messageColor;
    QString m_versionColor;
    QString m_copyRightColor;
};
