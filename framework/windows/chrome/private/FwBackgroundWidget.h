#pragma once

#include <QFrame>

// A frame kept at its window's size and at the bottom of the stacking order, so that
// style sheets can paint the window's background ("fwBackgroundFrame").
class FwBackgroundWidget : public QFrame {
    Q_OBJECT
public:
    explicit FwBackgroundWidget(QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void updateOnParentSize(const QRect& rcParent);
};
