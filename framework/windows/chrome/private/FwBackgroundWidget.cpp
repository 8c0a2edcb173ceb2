#include "FwBackgroundWidget.h"

#include <QEvent>
#include <QResizeEvent>

FwBackgroundWidget::FwBackgroundWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("fwBackgroundFrame"));
    if (parent) {
        parent->installEventFilter(this);
        updateOnParentSize(parent->rect());
    }
}

bool FwBackgroundWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        updateOnParentSize(QRect(0, 0, size.width(), size.height()));
    }
    return QFrame::eventFilter(watched, event);
}

void FwBackgroundWidget::updateOnParentSize(const QRect& rcParent) {
    setGeometry(rcParent);
    lower();
}
