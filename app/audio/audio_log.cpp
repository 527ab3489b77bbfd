/*
 * Defines the logging category that the audio code passes to its diagnostics.
 */
#include "audio_log.h"

Q_LOGGING_CATEGORY(lcAudio, "quillfen.audio")
