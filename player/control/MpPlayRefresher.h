#pragma once

// Ticks every 5 ms so the control thread shows the next picture.

#include <QThread>

class MpPlayController;

class MpPlayRefresher : public QThread {
    Q_OBJECT
public:
    explicit MpPlayRefresher(MpPlayController* controller);

protected:
    void run() override;

private:
    MpPlayController* controller_;
};
