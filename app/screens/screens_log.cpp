/*
 * Defines the logging category lcScreens under the name that filter rules match.
 */
#include "screens_log.h"

Q_LOGGING_CATEGORY(lcScreens, "quillfen.screens")
