#pragma once

#include "FwDialogForm.h"

#include <QByteArray>
#include <QPointer>

class QDialog;

// What the colour and font choosers share beyond the dialog form.
namespace FwChooserForm {

// OK (the default button, accepts) and Cancel (rejects) in a button frame of fixed height.
QDialogButtonBox* addOkCancel(QDialog* dialog, const FwDialogForm::Client& client);

// The connection that a chooser's open makes from its result signal to a receiver,
// undone by the next done; a receiver that went away is simply forgotten.
class ReceiverLink {
public:
    void connect(QObject* sender, const char* signal, QObject* receiver, const char* member);
    void release(QObject* sender, const char* signal);

private:
    QPointer<QObject> m_receiver;
    QByteArray m_member;
};

} // namespace FwChooserForm
