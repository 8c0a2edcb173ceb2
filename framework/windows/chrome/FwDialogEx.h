#pragma once

#include "FwExport.h"

#include <QDialog>
#include <QPointer>

class FwBackgroundWidget;
class FwWidgetFrame;
class QKeyEvent;

// A skinned wrapper dialog that adopts one existing dialog or widget of the host as its
// content; a content dialog's result becomes the wrapper's.
class FW_API FwDialogEx : public QDialog {
    Q_OBJECT
public:
    explicit FwDialogEx(QWidget* parent = nullptr);
    ~FwDialogEx() override;

    // Adopts content once; false when one is already set or content is null.
    bool setContentWindow(QWidget* content, bool showTitleBar);
    QWidget* contentWindow() const { return m_pContent; }
    // A size the first resize applies instead of the one it brings.
    void setInitialSize(const QSize& size);
    // Takes keyboard focus and auto-default from every push button inside content.
    bool prevSetContentWindow(QWidget* content);
    bool postSetContentWindow(QWidget* content);

    FwWidgetFrame* widgetFrame() const { return m_pFrame; }
    FwBackgroundWidget* backgroundWidget() const { return m_pBackground; }
    void setVisible(bool visible) override;

signals:
    void windowFlagChange(Qt::WindowFlags flag);

public slots:
    void on_windowFlagChange(Qt::WindowFlags flag);
    void on_skinChanged(const QString& strSkinName);
    void on_languageChanged(const QString& strLangName);

protected:
    void updateWindowFlag();
    bool handleKeyPress(QKeyEvent* event);
    void updateWindowMask();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FwWidgetFrame* m_pFrame = nullptr;
    QPointer<QWidget> m_pContent;
    FwBackgroundWidget* m_pBackground = nullptr;
    int m_nInitialWidth = -1;
    int m_nInitialHeight = -1;
};
