/*
 * Builds a dialog's skeleton in two steps: addClient fills the dialog with a client frame, and
 * addButtonBox appends the buttons to that frame's layout, so the dialog's own content has to be
 * added to client.layout between the two calls.
 */
#include "FwDialogForm.h"

#include <QBoxLayout>
#include <QFrame>

namespace FwDialogForm {

// Client merely points at the frame and its layout; the dialog owns both through the parent chain.
Client addClient(QWidget* dialog, const char* outerLayout, const char* clientLayout) {
    auto* outer = new QVBoxLayout(dialog);
    outer->setObjectName(QLatin1String(outerLayout));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    Client client;
    client.frame = new QFrame(dialog);
    client.frame->setObjectName(QStringLiteral("fwDialogExClient"));
    client.layout = new QVBoxLayout(client.frame);
    client.layout->setObjectName(QLatin1String(clientLayout));
    client.layout->setSpacing(0);
    client.layout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(client.frame);
    return client;
}

QDialogButtonBox* addButtonBox(const Client& client, const char* layoutName,
                               QDialogButtonBox::StandardButtons buttons) {
    auto* background = new QFrame(client.frame);
    background->setObjectName(QStringLiteral("frmButtonBoxBackGround"));
    // The margins stay at the style's default here, unlike the zeroed layouts of addClient.
    auto* layout = new QVBoxLayout(background);
    layout->setObjectName(QLatin1String(layoutName));
    auto* box = new QDialogButtonBox(buttons, background);
    box->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(box);
    client.layout->addWidget(background);
    return box;
}

} // namespace FwDialogForm
