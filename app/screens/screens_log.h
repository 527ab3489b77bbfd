#pragma once

// Library screens: the logging category of this subsystem's diagnostic lines.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScreens)
