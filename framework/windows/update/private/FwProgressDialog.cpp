/*
 * Builds a busy dialog with a message line, a waiting bar, a hidden progress bar and one Cancel
 * button. The constructor creates all widgets before it calls retranslateUi, which writes to the
 * button. Cancel and closing the window both end in reject, so a caller sees a single outcome for
 * either.
 */
#include "FwProgressDialog.h"

#include "FwUpdateForms.h"
#include "FwWaitingBar.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

FwProgressDialog::FwProgressDialog(QWidget* parent) : FwDialogBase(parent) {
    setObjectName(QStringLiteral("FwProgressDialog"));
    resize(418, 107);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_2", "verticalLayout_4");

    QFrame* content = FwUpdateForms::addContent(client);
    auto* container = new QFrame(content);
    container->setObjectName(QStringLiteral("frmContentContainer"));
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_labelMessage = new QLabel(container);
    m_labelMessage->setObjectName(QStringLiteral("labelMessage"));
    containerLayout->addWidget(m_labelMessage);
    m_labelScan = new FwWaitingBar(container);
    m_labelScan->setObjectName(QStringLiteral("labelScan"));
    m_labelScan->setMinimumSize(400, 20);
    containerLayout->addWidget(m_labelScan);
    m_progressBar = new QProgressBar(container);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // A range of 0 to 0 puts QProgressBar in its busy state, which has no percentage to show.
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    containerLayout->addWidget(m_progressBar);
    content->layout()->addWidget(container);

    m_btnCancel = FwUpdateForms::addButtonRow(client, {"btnCancel"}).at(0);

    retranslateUi();
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    postCreateDerivedDialog(true, false, nullptr);
}

FwProgressDialog::~FwProgressDialog() = default;

void FwProgressDialog::setMessage(const QString& message) {
    m_labelMessage->setText(message);
}

// Covers the button only: text given to setMessage stays in the old language until the caller sets
// it again.
void FwProgressDialog::retranslateUi() {
    m_btnCancel->setText(tr("Cancel"));
}

void FwProgressDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    FwDialogBase::changeEvent(event);
}

void FwProgressDialog::closeEvent(QCloseEvent* event) {
    // Both routes out must give the Rejected result, so the close event goes through reject as the
    // button does.
    event->accept();
    reject();
}
