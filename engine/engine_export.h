/*
 * Exports marked classes when QUILLFEN_ENGINE_BUILD is defined, and imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLFEN_ENGINE_BUILD)
#define QUILLFEN_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define QUILLFEN_ENGINE_EXPORT Q_DECL_IMPORT
#endif
