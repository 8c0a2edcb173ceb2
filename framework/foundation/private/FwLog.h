#pragma once

// The framework's log lines, through the toolkit's message handler; not part of the
// library's interface.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(fwLog)
