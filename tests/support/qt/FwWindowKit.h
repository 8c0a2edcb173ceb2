#pragma once

// Test kit for windows and dialogs: a recorder of the addresses a test opens, an
// answerer for the next modal dialog or popup menu, a translator that marks every text,
// and a time limit per test so that a stray modal loop cannot hang the run.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mp::test {

// Takes the place of the system's handler for the given schemes while it lives, so that
// QDesktopServices::openUrl records instead of opening.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList& schemes = {QStringLiteral("http"),
                                                       QStringLiteral("https"),
                                                       QStringLiteral("file")});
    ~UrlRecorder() override;

    QList<QUrl> urls() const { return m_urls; }
    void clear() { m_urls.clear(); }

public slots:
    void record(const QUrl& url);

private:
    QStringList m_schemes;
    QList<QUrl> m_urls;
};

// Answers modal dialogs and popup menus that open after it was armed, in the order the
// answers were queued. Polls from the event loop, so it works inside exec().
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswerer(int timeoutMs = 10000);
    ~ModalAnswerer() override;

    // The next modal window gets answer.
    void answerNext(Answer answer);
    // The next modal window gets a click on its button with this object name or text
    // (mnemonic marks ignored); fails the test when there is none.
    void pressButton(const QString& nameOrText);
    // The next modal dialog is rejected (other windows are closed).
    void rejectNext();
    // The next popup menu gets answer (a QMenu run with exec, for example).
    void answerNextPopup(Answer answer);
    // The next popup menu triggers its action with this text (mnemonics ignored).
    void chooseMenuEntry(const QString& text);

    int answeredCount() const { return m_answered; }
    bool idle() const { return m_pending.empty(); }
    bool timedOut() const { return m_timedOut; }
    // The last window answered, while it still exists.
    QWidget* lastAnswered() const { return m_last; }

private:
    struct Pending {
        bool popup;
        Answer answer;
    };
    void poll();

    std::deque<Pending> m_pending;
    QTimer m_poll;
    QTimer m_deadline;
    QPointer<QWidget> m_last;
    int m_answered = 0;
    bool m_timedOut = false;
};

// Installed while it lives: every translated text comes back as "[context]source", so a
// test sees whether a widget re-applied its texts without any .qm file.
class MarkingTranslator : public QTranslator {
    Q_OBJECT
public:
    MarkingTranslator();
    ~MarkingTranslator() override;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    static QString mark(const char* context, const QString& source);
};

// A per-test limit. When it runs out inside an event loop, the test fails and every
// modal dialog and popup menu is closed so that the loops return; when the GUI thread
// is stuck outside any loop, a watchdog ends the process a little later instead of
// letting it hang.
class TimeLimit {
public:
    explicit TimeLimit(int ms = 30000);
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    bool expired() const { return m_expired; }

    // Rejects or closes every modal window and popup; returns how many it closed.
    static int closeStrayModals();

private:
    QTimer m_soft;
    bool m_expired = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_watchdog;
};

} // namespace mp::test
