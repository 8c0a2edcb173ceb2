#pragma once

// Answers the modal windows of one flow in their order: each step names the window (its
// object name) and the button to click in it (object name or text, mnemonics ignored).
// A modal window of another name, such as the dialog a message box sits over, is let be
// while the step waits for its own window.

#include "FwMessageBox.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace mp::test {

class ModalScript {
public:
    explicit ModalScript(ModalAnswerer& answerer) : m_answerer(answerer) {}

    // before runs with the window just before the click; with no button the window is
    // only looked at and left to close by itself.
    void then(const QString& window, const QString& button,
              std::function<void(QWidget*)> before = nullptr) {
        m_steps.push_back({window, button, std::move(before)});
        if (m_steps.size() == 1)
            arm();
    }
    // The texts of the message boxes answered so far.
    QStringList messages() const { return m_messages; }
    // The object names of the windows answered so far.
    QStringList windows() const { return m_windows; }
    bool done() const { return m_steps.empty(); }

private:
    struct Step {
        QString window;
        QString button;
        std::function<void(QWidget*)> before;
    };

    void arm() {
        m_answerer.answerNext([this](QWidget* window) {
            if (m_steps.empty())
                return;
            if (window->objectName() != m_steps.front().window) {
                arm();
                return;
            }
            const Step step = m_steps.front();
            m_steps.pop_front();
            m_windows << window->objectName();
            if (auto* box = qobject_cast<FwMessageBox*>(window))
                m_messages << box->labelInfo();
            if (step.before)
                step.before(window);
            if (step.button.isEmpty()) {
                if (!m_steps.empty())
                    arm();
                return;
            }
            QAbstractButton* found = nullptr;
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                if (b->objectName() == step.button ||
                    b->text().remove(QLatin1Char('&')) == step.button)
                    found = b;
            }
            if (!m_steps.empty())
                arm();
            if (found) {
                // Clicked from the event loop: a click that runs a window of its own at
                // once must not run it inside the answerer's poll.
                QTimer::singleShot(0, found, &QAbstractButton::click);
            } else {
                ADD_FAILURE() << "no button " << step.button.toStdString() << " in "
                              << step.window.toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->reject();
            }
        });
    }

    ModalAnswerer& m_answerer;
    std::deque<Step> m_steps;
    QStringList m_messages;
    QStringList m_windows;
};

} // namespace mp::test
