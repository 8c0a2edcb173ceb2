// The application object, the bounded event-loop wait and the pictures of the widget
// suites.
#pragma once

#include "MpVideoWidget.h"
#include "video/TPlanarBuffer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace widgettest {

// The one application object of a test process, never destroyed.
inline QApplication* app() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "player_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A one-plane picture filled with one pixel value, each row followed by padding bytes.
inline std::unique_ptr<TPlanarBuffer> solid(int width, int height,
                                            std::initializer_list<uint8_t> pixel, int padding = 0) {
    const int bytes = static_cast<int>(pixel.size());
    auto b = std::make_unique<TPlanarBuffer>(1);
    const int lineBytes = width * bytes + padding;
    b->setPlane(0, lineBytes, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(b->planeData(0) + y * lineBytes + x * bytes, std::data(pixel), bytes);
    return b;
}

class ProbeWidget : public MpVideoWidget {
public:
    using MpVideoWidget::pendingFrame;
};

// GL suites only. With Mesa's driver loaded, the leak checker's walk over the threads'
// dynamic TLS now and then reads a stale slot and crashes at exit (GCC 12's sanitizers on
// glibc 2.36). Those suites end the process once the tests are done, before that check;
// what they run is leak-checked in the suite without GL.
class EndBeforeLeakCheck : public ::testing::Environment {
public:
    void TearDown() override {
        std::fflush(nullptr);
        std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};

} // namespace widgettest
