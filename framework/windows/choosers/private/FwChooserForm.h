#pragma once

#include "FwChooserLink.h"
#include "FwDialogForm.h"

class QDialog;

// What the colour and font choosers share beyond the dialog form.
namespace FwChooserForm {

// OK (the default button, accepts) and Cancel (rejects) in a button frame of fixed height.
QDialogButtonBox* addOkCancel(QDialog* dialog, const FwDialogForm::Client& client);

} // namespace FwChooserForm
