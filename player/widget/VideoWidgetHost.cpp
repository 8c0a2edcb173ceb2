#include "widget/VideoWidgetHost.h"

#include "MpVideoWidget.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

MpVideoWidget* attachVideoWidget(QWidget* host) {
    if (!host)
        return nullptr;
    auto* widget = new MpVideoWidget(host);
    widget->initializePrivateBackend();
    QLayout* layout = host->layout();
    // A host that already has a layout keeps it (Qt would refuse a second one and leave
    // the new layout without an owner).
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(widget);
    return widget;
}

bool detachVideoWidget(QWidget* host) {
    if (!host)
        return false;
    auto* widget = host->findChild<MpVideoWidget*>();
    QLayout* layout = host->layout();
    if (!widget || !layout)
        return false;
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
    delete layout;
    return true;
}
