/*
 * Installs a message handler for the object's lifetime that stores each message as "category:
 * text" in one list shared by the whole process, which the query methods read.
 */
#pragma once

// Collects the toolkit's log lines (qDebug, qWarning and their categories) while it lives.
// Header only; one at a time.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mp::test {

class QtLogCapture {
public:
    QtLogCapture() {
        // The static list outlives each capture, so earlier lines must go first.
        lines().clear();
        m_previous = qInstallMessageHandler(&QtLogCapture::handle);
    }
    ~QtLogCapture() { qInstallMessageHandler(m_previous); }
    QtLogCapture(const QtLogCapture&) = delete;
    QtLogCapture& operator=(const QtLogCapture&) = delete;

    QStringList captured() const { return lines(); }
    bool contains(const QString& part) const {
        for (const QString& line : lines()) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

private:
    // Static, because Qt takes a plain function as handler, with no object to reach.
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        lines().append(QString::fromUtf8(context.category ? context.category : "") +
                       QStringLiteral(": ") + message);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace mp::test
