#include "FwDialogEx.h"

#include "FwBackgroundWidget.h"
#include "FwChromeRules.h"
#include "FwResourceMgr.h"
#include "FwWidgetFrame.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

FwDialogEx::FwDialogEx(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fwDialogEx"));
    m_pBackground = new FwBackgroundWidget(this);
    setProperty("windowFlags", int(windowFlags()));
    FwResourceMgr* resources = FwResourceMgr::instance();
    connect(resources, &FwResourceMgr::skinChanged, this, &FwDialogEx::on_skinChanged);
    connect(resources, &FwResourceMgr::languageChanged, this, &FwDialogEx::on_languageChanged);
}

FwDialogEx::~FwDialogEx() = default;

bool FwDialogEx::setContentWindow(QWidget* content, bool showTitleBar) {
    if (m_pContent || !content)
        return false;
    m_pContent = content;
    updateWindowFlag();

    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (content->metaObject()->indexOfSignal("windowFlagChange(Qt::WindowFlags)") >= 0)
        connect(content, SIGNAL(windowFlagChange(Qt::WindowFlags)), this,
                SLOT(on_windowFlagChange(Qt::WindowFlags)));

    m_pFrame = new FwWidgetFrame(this);
    m_pFrame->ensurePolished();
    m_pFrame->attachWindow(this, false, nullptr);

    auto* client = new QFrame(this);
    client->setObjectName(QStringLiteral("fwDialogExClient"));
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    if (showTitleBar)
        clientLayout->addWidget(m_pFrame->titleBar());
    else
        m_pFrame->titleBar()->hide();
    clientLayout->addWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(client);
    if (content->layout())
        layout->setSizeConstraint(content->layout()->sizeConstraint());

    setWindowTitle(content->windowTitle());
    setWindowIcon(content->windowIcon());
    content->installEventFilter(this);
    updateWindowMask();

    // Only a content dialog has these; its result is the wrapper's.
    if (qobject_cast<QDialog*>(content)) {
        connect(content, SIGNAL(finished(int)), this, SLOT(done(int)));
        connect(content, SIGNAL(accepted()), this, SLOT(accept()));
        connect(content, SIGNAL(rejected()), this, SLOT(reject()));
    }
    return true;
}

void FwDialogEx::setInitialSize(const QSize& size) {
    m_nInitialWidth = size.width();
    m_nInitialHeight = size.height();
}

bool FwDialogEx::prevSetContentWindow(QWidget* content) {
    if (!content)
        return false;
    const QList<QPushButton*> buttons = content->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    return true;
}

bool FwDialogEx::postSetContentWindow(QWidget*) {
    return true;
}

void FwDialogEx::updateWindowFlag() {
    if (!m_pContent)
        return;
    // The caption's hints come from content; stays-on-top is only ever added.
    const quint32 own = quint32(int(windowFlags()));
    const quint32 theirs = quint32(int(m_pContent->windowFlags()));
    quint32 flags = (own & 0xF7FF1FFFu) | (theirs & 0x0800E000u);
    if (theirs & quint32(FwChrome::kFlagStaysOnTop))
        flags |= quint32(FwChrome::kFlagStaysOnTop);
    QDialog::setWindowFlags(Qt::WindowFlags(QFlag(int(flags))));
    FwChrome::setStyledProperty(this, "windowFlags", int(windowFlags()), true);
}

void FwDialogEx::on_windowFlagChange(Qt::WindowFlags flag) {
    emit windowFlagChange(flag);
}

void FwDialogEx::on_skinChanged(const QString&) {
    updateWindowMask();
}

void FwDialogEx::on_languageChanged(const QString&) {}

void FwDialogEx::updateWindowMask() {
    FwWidgetFrame::updateWindowMask(this, m_pFrame);
}

bool FwDialogEx::handleKeyPress(QKeyEvent* event) {
    auto* dialog = qobject_cast<QDialog*>(m_pContent.data());
    if (dialog && event->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    return false;
}

bool FwDialogEx::eventFilter(QObject* watched, QEvent* event) {
    if (m_pContent && watched == m_pContent) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (handleKeyPress(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::WindowTitleChange:
            setWindowTitle(m_pContent->windowTitle());
            break;
        case QEvent::WindowIconChange:
            setWindowIcon(m_pContent->windowIcon());
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FwDialogEx::keyPressEvent(QKeyEvent* event) {
    if (handleKeyPress(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FwDialogEx::setVisible(bool visible) {
    // A content dialog hides itself when it gives its result; the wrapper shown again
    // must show it again, or it runs empty.
    if (visible && qobject_cast<QDialog*>(m_pContent.data()) && m_pContent->isHidden())
        m_pContent->show();
    QDialog::setVisible(visible);
}

void FwDialogEx::closeEvent(QCloseEvent* event) {
    if (m_pContent) {
        event->setAccepted(m_pContent->close());
        return;
    }
    QDialog::closeEvent(event);
}

void FwDialogEx::resizeEvent(QResizeEvent* event) {
    if (m_nInitialWidth >= 0 && m_nInitialHeight >= 0) {
        const QSize size(m_nInitialWidth, m_nInitialHeight);
        m_nInitialWidth = m_nInitialHeight = -1;
        event->ignore();
        resize(size);
        updateWindowMask();
        return;
    }
    updateWindowMask();
    QDialog::resizeEvent(event);
}
