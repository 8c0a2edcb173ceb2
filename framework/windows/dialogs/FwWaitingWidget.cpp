#include "FwWaitingWidget.h"

#include "FwWaitingBar.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QResizeEvent>

FwWaitingWidget::FwWaitingWidget(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FwWaitingWidget"));
    resize(100, 100);
    m_labelMovie = new QLabel(this);
    m_labelMovie->setObjectName(QStringLiteral("labelMovie"));
    m_labelMovie->setGeometry(rect());
    m_labelMovie->lower();
}

FwWaitingWidget::~FwWaitingWidget() {
    FwWaitingMovie::drop(m_labelMovie, m_movie);
}

void FwWaitingWidget::setWaitingImage(const QString& path) {
    m_waitingImage = path;
    FwWaitingMovie::replace(m_labelMovie, m_movie, path, size());
}

void FwWaitingWidget::closeDialog() {
    m_allowClose = true;
    QDialog::accept();
}

void FwWaitingWidget::done(int result) {
    if (m_allowClose)
        QDialog::done(result);
}

void FwWaitingWidget::accept() {
    if (m_allowClose)
        QDialog::accept();
}

void FwWaitingWidget::reject() {
    if (m_allowClose)
        QDialog::reject();
}

void FwWaitingWidget::changeEvent(QEvent* event) {
    // The only text is empty; an equal text leaves the playing animation alone.
    if (event->type() == QEvent::LanguageChange)
        m_labelMovie->setText(QString());
    QDialog::changeEvent(event);
}

void FwWaitingWidget::resizeEvent(QResizeEvent* event) {
    m_labelMovie->setGeometry(QRect(QPoint(0, 0), event->size()));
    FwWaitingMovie::rescale(m_labelMovie, m_movie, event->size());
    QDialog::resizeEvent(event);
}
