#pragma once

#include "FwDialogForm.h"

#include <QList>

#include <initializer_list>

class QPushButton;

// Form pieces the update check's, the notice's and the download's dialogs share.
namespace FwUpdateForms {

// The content frame "frmContent" with its vertical layout "verticalLayout".
QFrame* addContent(const FwDialogForm::Client& client);
// Below the content, "frmButtonBoxBackGround" with a spacer and one push button per
// name, in that order, in the margin-less row "horizontalLayout".
QList<QPushButton*> addButtonRow(const FwDialogForm::Client& client,
                                 std::initializer_list<const char*> names);

} // namespace FwUpdateForms
