#include "FwMessageBox.h"

#include "FwDialogForm.h"

#include "FwExternalAddress.h"
#include "FwResourceMgr.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

FwMessageBox::FwMessageBox(QWidget* parent)
    : FwDialogBase(parent, Qt::WindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint)) {
    buildForm();
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &FwMessageBox::buttonClicked);
    postCreateDerivedDialog(true, false, nullptr);
}

FwMessageBox::~FwMessageBox() = default;

void FwMessageBox::buildForm() {
    setObjectName(QStringLiteral("FwMessageBox"));
    resize(350, 81);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_2", "verticalLayout_3");

    auto* content = new QFrame(client.frame);
    content->setObjectName(QStringLiteral("frmContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    auto* container = new QFrame(content);
    container->setObjectName(QStringLiteral("frmContentContainer"));
    auto* row = new QHBoxLayout(container);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setContentsMargins(0, 0, 0, 0);
    m_labelIcon = new QLabel(container);
    m_labelIcon->setObjectName(QStringLiteral("labelicon"));
    row->addWidget(m_labelIcon);
    m_labelInfo = new QLabel(container);
    m_labelInfo->setObjectName(QStringLiteral("labelinfo"));
    m_labelInfo->setMinimumSize(320, 40);
    m_labelInfo->setWordWrap(true);
    // Links in a message may come from a server's answer: they go through the one gate
    // for outside addresses rather than straight to the system's handler.
    m_labelInfo->setOpenExternalLinks(false);
    m_labelInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    connect(m_labelInfo, &QLabel::linkActivated, this,
            [](const QString& link) { fw::openExternalAddress(link); });
    row->addWidget(m_labelInfo, 1);
    contentLayout->addWidget(container);
    client.layout->addWidget(content);

    m_buttonBox = FwDialogForm::addButtonBox(client, "verticalLayout", QDialogButtonBox::Ok);
}

void FwMessageBox::setMsgTitle(const QString& title) {
    setWindowTitle(title);
}

void FwMessageBox::setLabelInfo(const QString& text) {
    m_labelInfo->setText(text);
}

QString FwMessageBox::labelInfo() const {
    return m_labelInfo->text();
}

QIcon FwMessageBox::messageBoxIcon(Icon kind) const {
    QStyle::StandardPixmap standard;
    switch (kind) {
    case Information:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    case Warning:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case Critical:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case Question:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case OK:
    case Wrong:
        return m_icons[kind];
    default:
        return QIcon();
    }
    return m_icons[kind].isNull() ? style()->standardIcon(standard, nullptr, this) : m_icons[kind];
}

void FwMessageBox::setIcon(Icon kind) {
    m_kind = kind;
    showIcon(messageBoxIcon(kind));
}

void FwMessageBox::setIcon(const QIcon& icon) {
    showIcon(icon);
}

void FwMessageBox::setKindIcon(Icon kind, const QIcon& icon) {
    m_icons[kind] = icon;
    if (m_kind == kind)
        showIcon(messageBoxIcon(kind));
}

void FwMessageBox::showIcon(const QIcon& icon) {
    const int side = (m_iconSize.width() >= 0 && m_iconSize.height() >= 0)
                         ? m_iconSize.width()
                         : int(32 * FwResourceMgr::getZoomDPI());
    m_labelIcon->setPixmap(icon.pixmap(side, side, QIcon::Normal, QIcon::Off));
}

void FwMessageBox::setButtons(StandardButtons buttons) {
    m_buttonBox->setStandardButtons(buttons);
}

QPushButton* FwMessageBox::addButton(StandardButton which) {
    return m_buttonBox->addButton(which);
}

QPushButton* FwMessageBox::addButton(const QString& text, StandardButton which) {
    QPushButton* b = m_buttonBox->addButton(which);
    if (b)
        b->setText(text);
    return b;
}

QPushButton* FwMessageBox::button(StandardButton which) const {
    return m_buttonBox->button(which);
}

void FwMessageBox::setDefaultButton(QPushButton* b) {
    if (!b || !m_buttonBox->buttons().contains(b))
        return;
    b->setDefault(true);
    b->setFocus();
}

void FwMessageBox::setDefaultButton(StandardButton which) {
    if (which != QDialogButtonBox::NoButton) {
        setDefaultButton(m_buttonBox->button(which));
        return;
    }
    for (quint32 value = QDialogButtonBox::Ok; value < 0x08000002u; value <<= 1) {
        QPushButton* b = m_buttonBox->button(StandardButton(value));
        if (b && m_buttonBox->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            setDefaultButton(b);
            return;
        }
    }
}

void FwMessageBox::buttonClicked(QAbstractButton* b) {
    done(int(m_buttonBox->standardButton(b)));
}

void FwMessageBox::changeEvent(QEvent* event) {
    // Built with its final texts by the caller: nothing to retranslate.
    QDialog::changeEvent(event);
}

FwMessageBox::StandardButton FwMessageBox::run(FwMessageBox* box, StandardButtons buttons,
                                               StandardButton defaultButton,
                                               StandardButton escapeButton) {
    // On the heap and watched: a parent that goes while the box runs takes the box with
    // it, and what is left to free here is only a box still alive.
    QPointer<FwMessageBox> guard(box);
    box->setButtons(buttons);
    box->setDefaultButton(defaultButton);
    box->adjustSize();
    const int result = box->exec();
    delete guard.data();
    return result == -1 ? escapeButton : StandardButton(result);
}

FwMessageBox::StandardButton FwMessageBox::message(QWidget* parent, const QString& title,
                                                   const QString& text, Icon kind,
                                                   StandardButtons buttons,
                                                   StandardButton defaultButton,
                                                   StandardButton escapeButton) {
    auto* box = new FwMessageBox(parent);
    box->setMsgTitle(title);
    box->setLabelInfo(text);
    box->setIcon(kind);
    return run(box, buttons, defaultButton, escapeButton);
}

FwMessageBox::StandardButton FwMessageBox::message(QWidget* parent, const QString& title,
                                                   const QString& text, const QIcon& icon,
                                                   StandardButtons buttons,
                                                   StandardButton defaultButton,
                                                   StandardButton escapeButton) {
    auto* box = new FwMessageBox(parent);
    box->setMsgTitle(title);
    box->setLabelInfo(text);
    box->setIcon(icon);
    return run(box, buttons, defaultButton, escapeButton);
}

FwMessageBox::StandardButton FwMessageBox::information(QWidget* parent, const QString& title,
                                                       const QString& text, StandardButtons buttons,
                                                       StandardButton defaultButton,
                                                       StandardButton escapeButton) {
    return message(parent, title, text, Information, buttons, defaultButton, escapeButton);
}

FwMessageBox::StandardButton FwMessageBox::warning(QWidget* parent, const QString& title,
                                                   const QString& text, StandardButtons buttons,
                                                   StandardButton defaultButton,
                                                   StandardButton escapeButton) {
    return message(parent, title, text, Warning, buttons, defaultButton, escapeButton);
}

FwMessageBox::StandardButton FwMessageBox::critical(QWidget* parent, const QString& title,
                                                    const QString& text, StandardButtons buttons,
                                                    StandardButton defaultButton,
                                                    StandardButton escapeButton) {
    return message(parent, title, text, Critical, buttons, defaultButton, escapeButton);
}

FwMessageBox::StandardButton FwMessageBox::question(QWidget* parent, const QString& title,
                                                    const QString& text, StandardButtons buttons,
                                                    StandardButton defaultButton,
                                                    StandardButton escapeButton) {
    return message(parent, title, text, Question, buttons, defaultButton, escapeButton);
}
