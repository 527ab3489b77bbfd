/*
 * Defines the logging category under which a failed catalog save is reported.
 */
#include "catalog_log.h"

Q_LOGGING_CATEGORY(lcCatalog, "quillfen.catalog")
