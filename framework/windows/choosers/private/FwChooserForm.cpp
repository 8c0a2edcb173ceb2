/*
 * Wires the standard OK and Cancel buttons to a chooser's dialog, and keeps one string-based
 * signal connection that can be undone later from the remembered receiver and slot.
 */
#include "FwChooserForm.h"

#include <QDialog>
#include <QLayout>
#include <QPushButton>

namespace FwChooserForm {

QDialogButtonBox* addOkCancel(QDialog* dialog, const FwDialogForm::Client& client) {
    QDialogButtonBox* buttons = FwDialogForm::addButtonBox(
        client, "verticalLayout", QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->parentWidget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buttons->parentWidget()->layout()->setSpacing(6);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void ReceiverLink::connect(QObject* sender, const char* signal, QObject* receiver,
                           const char* member) {
    QObject::connect(sender, signal, receiver, member);
    m_receiver = receiver;
    m_member = member;
}

// The sender and signal must be those given to connect(), since only the receiver and slot are
// stored. A second release finds no receiver and disconnects nothing.
void ReceiverLink::release(QObject* sender, const char* signal) {
    if (m_receiver && !m_member.isEmpty()) {
        QObject::disconnect(sender, signal, m_receiver, m_member.constData());
        m_receiver = nullptr;
    }
    m_member.clear();
}

} // namespace FwChooserForm
