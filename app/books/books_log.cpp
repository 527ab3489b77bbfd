/*
 * Defines the logging category lcBooks, under which messages can be filtered.
 */
#include "books_log.h"

Q_LOGGING_CATEGORY(lcBooks, "quillfen.books")
