#include "FwLog.h"

Q_LOGGING_CATEGORY(fwLog, "framework")
