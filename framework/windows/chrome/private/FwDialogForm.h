#pragma once

#include <QDialogButtonBox>

class QFrame;
class QVBoxLayout;
class QWidget;

// The form skeleton the small framework dialogs share: a client frame "fwDialogExClient"
// filling the dialog, and below the content a "frmButtonBoxBackGround" frame with the
// button box "buttonBox". Layouts carry the names given.
namespace FwDialogForm {

struct Client {
    QFrame* frame = nullptr;
    QVBoxLayout* layout = nullptr;
};
Client addClient(QWidget* dialog, const char* outerLayout, const char* clientLayout);
QDialogButtonBox* addButtonBox(const Client& client, const char* layoutName,
                               QDialogButtonBox::StandardButtons buttons);

} // namespace FwDialogForm
