#include "FwInputDialog.h"

#include "FwDialogForm.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

FwInputDialog::FwInputDialog(QWidget* parent) : FwDialogBase(parent) {
    setObjectName(QStringLiteral("FwInputDialog"));
    resize(258, 81);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_3", "verticalLayout_4");

    auto* content = new QFrame(client.frame);
    content->setObjectName(QStringLiteral("frmContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_lblNotice = new QLabel(content);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    contentLayout->addWidget(m_lblNotice);
    m_editValue = new QLineEdit(content);
    m_editValue->setObjectName(QStringLiteral("editValue"));
    m_editValue->setMinimumWidth(240);
    contentLayout->addWidget(m_editValue);
    client.layout->addWidget(content);

    m_buttonBox = FwDialogForm::addButtonBox(client, "verticalLayout_2",
                                             QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    postCreateDerivedDialog(true, false, nullptr);
}

FwInputDialog::~FwInputDialog() = default;

QString FwInputDialog::labelText() const {
    return m_lblNotice->text();
}

void FwInputDialog::setLabelText(const QString& text) {
    m_lblNotice->setText(text);
}

QString FwInputDialog::textValue() const {
    return m_editValue->text();
}

void FwInputDialog::setTextValue(const QString& text) {
    m_editValue->setText(text);
}

int FwInputDialog::maxInputLength() const {
    return m_editValue->maxLength();
}

void FwInputDialog::setMaxInputLength(int length) {
    m_editValue->setMaxLength(length);
}
