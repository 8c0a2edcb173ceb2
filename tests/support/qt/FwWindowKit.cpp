/*
 * Helpers that let a test get through code which blocks in its own event loop or reaches out to
 * the desktop. Answers are queued before the blocking call; a timer then fires inside the nested
 * loop, finds the active modal or popup window and runs the next answer on it. Separate guards
 * bound the running time, one through the event loop and one from a second thread. The URL
 * handlers and the translator are registered on construction and removed on destruction, so they
 * must live as long as the code they observe.
 */
#include "FwWindowKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace mp::test {

namespace {

// Reduces a label to its plain words: "&Open\tCtrl+O" becomes "Open", the tab starting the
// shortcut text.
QString withoutMnemonic(QString text) {
    text.remove(QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

} // namespace

UrlRecorder::UrlRecorder(const QStringList& schemes) : m_schemes(schemes) {
    // The slot is found by its name at run time, so renaming record breaks the call without a
    // compile error.
    for (const QString& scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "record");
}

UrlRecorder::~UrlRecorder() {
    for (const QString& scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::record(const QUrl& url) {
    m_urls.append(url);
}

ModalAnswerer::ModalAnswerer(int timeoutMs) {
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(timeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Giving up discards all waiting answers, not just the first, and leaves the window open.
        if (!m_pending.empty()) {
            m_timedOut = true;
            m_pending.clear();
            m_poll.stop();
        }
    });
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::answerNext(Answer answer) {
    m_pending.push_back({false, std::move(answer)});
    m_poll.start();
    // Each queued answer restarts the deadline, so the time counts from the latest one queued, not
    // from the first.
    m_deadline.start();
}

void ModalAnswerer::answerNextPopup(Answer answer) {
    m_pending.push_back({true, std::move(answer)});
    m_poll.start();
    m_deadline.start();
}

void ModalAnswerer::pressButton(const QString& nameOrText) {
    // The name is captured by value because the answer runs later, after pressButton has returned.
    answerNext([nameOrText](QWidget* window) {
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        for (QAbstractButton* b : buttons) {
            if (b->objectName() == nameOrText || withoutMnemonic(b->text()) == nameOrText) {
                b->click();
                return;
            }
        }
        // The window is dismissed even on failure; otherwise its loop would keep the test blocked.
        ADD_FAILURE() << "no button " << nameOrText.toStdString() << " in "
                      << window->metaObject()->className();
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
}

void ModalAnswerer::rejectNext() {
    answerNext([](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
}

// A disabled entry ends the search and counts as not found, even if an enabled one with the same
// text follows.
void ModalAnswerer::chooseMenuEntry(const QString& text) {
    answerNextPopup([text](QWidget* popup) {
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            const QList<QAction*> actions = menu->actions();
            for (QAction* a : actions) {
                if (withoutMnemonic(a->text()) != text)
                    continue;
                if (!a->isEnabled())
                    break;
                // Chosen with the keyboard, so that exec returns the action.
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
                return;
            }
        }
        ADD_FAILURE() << "no enabled menu entry " << text.toStdString();
        popup->close();
    });
}

void ModalAnswerer::poll() {
    if (m_pending.empty()) {
        m_poll.stop();
        m_deadline.stop();
        return;
    }
    // A window answered before counts as new again once it was seen closed.
    if (m_last && !m_last->isVisible())
        m_last = nullptr;
    // Answers are strictly in order: while the first one waits for a popup, a modal window is left
    // alone, and the other way round.
    const bool popup = m_pending.front().popup;
    QWidget* window = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
    if (!window || window == m_last || !window->isVisible())
        return;
    // The entry is removed and the window remembered before the answer runs. The answer may open a
    // nested loop in which poll fires again; that call must see the next entry and must not answer
    // this window twice.
    Pending next = std::move(m_pending.front());
    m_pending.pop_front();
    m_last = window;
    ++m_answered;
    next.answer(window);
    // Forgetting a window that closed at once lets the same object be answered when it is shown
    // again.
    if (m_last && !m_last->isVisible())
        m_last = nullptr;
}

MarkingTranslator::MarkingTranslator() {
    // The translator installed last is asked first, so the marks win over translations loaded
    // earlier.
    QCoreApplication::installTranslator(this);
}

MarkingTranslator::~MarkingTranslator() {
    QCoreApplication::removeTranslator(this);
}

QString MarkingTranslator::translate(const char* context, const char* sourceText, const char*,
                                     int) const {
    if (!sourceText)
        return QString();
    return mark(context, QString::fromUtf8(sourceText));
}

// Context "Dialog" and source "Open" give "[Dialog]Open", and a null context gives "[]Open". Text
// shown without a prefix therefore did not pass through this translator.
QString MarkingTranslator::mark(const char* context, const QString& source) {
    return QLatin1Char('[') + QString::fromUtf8(context ? context : "") + QLatin1Char(']') + source;
}

TimeLimit::TimeLimit(int ms) {
    m_soft.setSingleShot(true);
    // Needs a running event loop to fire. Closing the open windows lets nested loops return, so
    // the test can end with a normal failure.
    QObject::connect(&m_soft, &QTimer::timeout, [this, ms] {
        m_expired = true;
        ADD_FAILURE() << "the test ran past its limit of " << ms << " ms";
        closeStrayModals();
    });
    m_soft.start(ms);
    // Twice the limit and ten seconds more: room for the loops to wind down first.
    const auto hard = std::chrono::milliseconds(2 * ms + 10000);
    m_watchdog = std::thread([this, hard] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers wakeups without cause and a test that finished before the wait
        // began.
        if (!m_cv.wait_for(lock, hard, [this] { return m_done; })) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(stderr, "time limit: %s.%s hangs outside any event loop\n",
                         info ? info->test_suite_name() : "?", info ? info->name() : "?");
            std::fflush(stderr);
            // Ends the process without destructors or exit handlers, which could wait on the stuck
            // main thread.
            std::_Exit(3);
        }
    });
}

TimeLimit::~TimeLimit() {
    m_soft.stop();
    {
        // Set under the mutex so the change cannot fall between the thread's check and its wait,
        // which would lose the wakeup and hold up join until the hard limit.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_cv.notify_all();
    m_watchdog.join();
}

int TimeLimit::closeStrayModals() {
    int closed = 0;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        ++closed;
        // A window may refuse to close and stay active, so the loop needs a bound. The count
        // carries on into the modal loop: after 3 popups, at most 198 modal attempts follow before
        // it reaches 201.
        if (closed > 100)
            break;
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        ++closed;
        if (closed > 200)
            break;
    }
    return closed;
}

} // namespace mp::test
