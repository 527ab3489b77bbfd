/*
 * Defines the logging category lcApp, whose messages appear under "quillfen.app".
 */
#include "root_log.h"

Q_LOGGING_CATEGORY(lcApp, "quillfen.app")
