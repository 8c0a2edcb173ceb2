/*
 * Builds the two blocks that the update dialogs stack in their client frame: a content frame and a
 * row of buttons. Each call appends to the client layout, so the order of calls is the order on
 * screen.
 */
#include "FwUpdateForms.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>

namespace FwUpdateForms {

QFrame* addContent(const FwDialogForm::Client& client) {
    auto* content = new QFrame(client.frame);
    content->setObjectName(QStringLiteral("frmContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    client.layout->addWidget(content);
    return content;
}

QList<QPushButton*> addButtonRow(const FwDialogForm::Client& client,
                                 std::initializer_list<const char*> names) {
    auto* background = new QFrame(client.frame);
    background->setObjectName(QStringLiteral("frmButtonBoxBackGround"));
    auto* row = new QHBoxLayout(background);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the buttons and takes the spare width, keeping them together at the
    // row's end.
    row->addStretch();
    QList<QPushButton*> buttons;
    for (const char* name : names) {
        auto* button = new QPushButton(background);
        button->setObjectName(QLatin1String(name));
        // Keeps QDialog from treating the button as a default that Enter would press.
        button->setAutoDefault(false);
        row->addWidget(button);
        buttons << button;
    }
    client.layout->addWidget(background);
    return buttons;
}

} // namespace FwUpdateForms
