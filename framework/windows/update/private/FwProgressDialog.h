#pragma once

#include "FwDialogBase.h"

class FwWaitingBar;
class QLabel;
class QProgressBar;
class QPushButton;

// The small busy dialog shown while the update check runs; Cancel and the title bar's
// close both reject it, which cancels the check.
class FwProgressDialog : public FwDialogBase {
    Q_OBJECT
public:
    explicit FwProgressDialog(QWidget* parent = nullptr);
    ~FwProgressDialog() override;

    void setMessage(const QString& message);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void retranslateUi();

    QLabel* m_labelMessage = nullptr;
    FwWaitingBar* m_labelScan = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
