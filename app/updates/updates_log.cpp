/*
 * Defines the category under which kept update failures are logged.
 */
#include "updates_log.h"

Q_LOGGING_CATEGORY(lcUpdates, "quillfen.updates")
