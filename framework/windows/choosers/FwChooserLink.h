#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

// The colour and font choosers hold this by value, so their headers need its layout; the
// rest of what the choosers share stays in private/FwChooserForm.h.
namespace FwChooserForm {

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
