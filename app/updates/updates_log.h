#pragma once

// App updates: the logging category of this subsystem's diagnostic lines.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
