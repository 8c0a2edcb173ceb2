#pragma once

#include "FwDialogBase.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// A skinned one-line text input, run with FwDialogBase::exec: OK accepts, Cancel rejects.
class FW_API FwInputDialog : public FwDialogBase {
    Q_OBJECT
public:
    explicit FwInputDialog(QWidget* parent = nullptr);
    ~FwInputDialog() override;

    QString labelText() const;
    void setLabelText(const QString& text);
    QString textValue() const;
    void setTextValue(const QString& text);
    int maxInputLength() const;
    void setMaxInputLength(int length);

    QLineEdit* lineEdit() const { return m_editValue; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

private:
    QLabel* m_lblNotice = nullptr;
    QLineEdit* m_editValue = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
