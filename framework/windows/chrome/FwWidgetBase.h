#pragma once

#include "FwExport.h"

#include <QWidget>

class FwBackgroundWidget;
class FwWidgetFrame;
class QMenu;
class QMenuBar;

// Base of the framework's frameless plain windows. The derived class builds its
// interface with a QFrame "fwWidgetExClient" that has a vertical box layout, then calls
// postCreateDerivedWidget.
class FW_API FwWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit FwWidgetBase(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~FwWidgetBase() override;

    // Attaches the frame and places the caption; false (caption hidden) when the client
    // frame or its layout is missing, or when it already ran.
    bool postCreateDerivedWidget(bool showTitleBar, bool extendedTitleBar, QMenuBar* menuBar);

    void setWindowFlags(Qt::WindowFlags type);
    void setWindowFlagsEx(int flags);
    int windowFlagsEx() const;
    void setSysBtnSpaceStyle(bool on);
    bool menuBtnSetMenu(QMenu* menu);

    FwWidgetFrame* widgetFrame() const { return m_pFrame; }
    FwBackgroundWidget* backgroundWidget() const { return m_pBackground; }

public slots:
    void on_skinChanged(const QString& strSkinName);
    void on_languageChanged(const QString& strLangName);

signals:
    void windowFlagsChanged(int flag);
    void windowFlagsExChanged(int flag);

protected:
    void updateWindowMask();
    void resizeEvent(QResizeEvent* event) override;

private:
    FwWidgetFrame* m_pFrame = nullptr;
    FwBackgroundWidget* m_pBackground = nullptr;
};
