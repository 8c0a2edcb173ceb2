#pragma once

#include "FwExport.h"

#include <QDialog>
#include <QString>

class QLabel;
class QMovie;

// A frameless modal dialog that plays an animation and that the user cannot close:
// only closeDialog ends it.
class FW_API FwWaitingWidget : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString waitingImage READ waitingImage WRITE setWaitingImage)
public:
    explicit FwWaitingWidget(QWidget* parent = nullptr);
    ~FwWaitingWidget() override;

    QString waitingImage() const { return m_waitingImage; }
    void setWaitingImage(const QString& path);
    void closeDialog();

    QLabel* movieLabel() const { return m_labelMovie; }
    QMovie* movie() const { return m_movie; }

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_labelMovie = nullptr;
    QMovie* m_movie = nullptr;
    QString m_waitingImage;
    bool m_allowClose = false;
};
