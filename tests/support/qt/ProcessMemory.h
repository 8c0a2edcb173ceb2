#pragma once

// The resident memory of this process, for checks and benchmarks that bound it.

#include <QByteArray>
#include <QFile>

namespace mp::test {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 processStatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak (VmHWM) afresh at the current resident size; the resident size.
inline qint64 restartPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return processStatusKb("VmRSS:");
}

} // namespace mp::test
