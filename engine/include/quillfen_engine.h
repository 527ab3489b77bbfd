#ifndef QUILLFEN_ENGINE_H
#define QUILLFEN_ENGINE_H

/* The UI engine as a host program sees it: plain C, no toolkit types. A host describes the
 * app's files in an engine project, creates an engine and a view controller from it, serves
 * method channels on the engine's messenger, registers the app's native plugins and shows
 * the view once the first frame is drawn. Every function is called on the UI thread. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(QUILLFEN_ENGINE_BUILD)
#define QUILLFEN_ENGINE_API __declspec(dllexport)
#else
#define QUILLFEN_ENGINE_API __declspec(dllimport)
#endif
#else
#define QUILLFEN_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are UTF-16 on Windows and UTF-8 elsewhere, as the platform's file API takes them. */
#if defined(_WIN32)
typedef wchar_t QuillfenPathChar;
typedef struct HWND__ *QuillfenNativeWindow;
typedef struct HMONITOR__ *QuillfenMonitor;
#else
typedef char QuillfenPathChar;
/* The window system's id of the view's window (an X11 window id under xcb). */
typedef uintptr_t QuillfenNativeWindow;
/* A screen by its index; 0 is the primary screen. */
typedef int QuillfenMonitor;
#endif

typedef struct QuillfenEngine QuillfenEngine;
typedef struct QuillfenViewController QuillfenViewController;
typedef struct QuillfenView QuillfenView;
typedef struct QuillfenMessenger QuillfenMessenger;
typedef struct QuillfenPluginRegistrar QuillfenPluginRegistrar;
typedef struct QuillfenMessageResponseHandle QuillfenMessageResponseHandle;

/* Draw with the toolkit's software renderer instead of the GPU. */
#define QUILLFEN_ENGINE_SOFTWARE_RENDERING 0x1u

/* Where the app's files are. Relative paths are resolved against the folder of the running
 * executable, not the working folder. Texts are copied by QuillfenEngineCreate. */
typedef struct
{
    /* The engine's asset folder; asset keys such as "assets/fonts/OFL.txt" are paths in it. */
    const QuillfenPathChar *assets_path;
    /* The Unicode data file. The toolkit brings its Unicode tables with it, so the engine
     * accepts the path and does not read the file; it may be null. */
    const QuillfenPathChar *icu_data_path;
    /* The app library, loaded when the view controller is created. */
    const QuillfenPathChar *app_library_path;
    /* The name of the app library's entry point (UTF-8); null or empty for the default,
     * "quillfen_main". */
    const char *entry_point;
    /* Passed to the entry point unchanged, in order (UTF-8). */
    int entry_argument_count;
    const char *const *entry_arguments;
    /* QUILLFEN_ENGINE_* flags; 0 for the engine's defaults. */
    uint32_t flags;
} QuillfenEngineProject;

/* Returns null when the project is unusable (a path missing, no asset folder, no app
 * library file). Nothing of the app runs yet. */
QUILLFEN_ENGINE_API QuillfenEngine *QuillfenEngineCreate(const QuillfenEngineProject *project);

/* Releases an engine that was never handed to a view controller. */
QUILLFEN_ENGINE_API void QuillfenEngineDestroy(QuillfenEngine *engine);

/* Creates the view (width and height in physical pixels) and runs the engine: loads the app
 * library and calls its entry point with the project's arguments once the event loop turns.
 * The controller owns the engine from here on, also when creation fails. Returns null and
 * writes "Failed to create view controller." to standard error on failure. */
QUILLFEN_ENGINE_API QuillfenViewController *QuillfenViewControllerCreate(int width, int height, QuillfenEngine *engine);

/* Stops the app (its views and objects end) and releases the view and the engine. */
QUILLFEN_ENGINE_API void QuillfenViewControllerDestroy(QuillfenViewController *controller);

QUILLFEN_ENGINE_API QuillfenEngine *QuillfenViewControllerGetEngine(QuillfenViewController *controller);
QUILLFEN_ENGINE_API QuillfenView *QuillfenViewControllerGetView(QuillfenViewController *controller);

/* Schedules a new frame of the view. */
QUILLFEN_ENGINE_API void QuillfenViewControllerForceRedraw(QuillfenViewController *controller);

QUILLFEN_ENGINE_API QuillfenNativeWindow QuillfenViewGetNativeWindow(QuillfenView *view);

/* The engine's channels. */
QUILLFEN_ENGINE_API QuillfenMessenger *QuillfenEngineGetMessenger(QuillfenEngine *engine);

typedef struct
{
    /* The channel name (UTF-8, null-terminated). */
    const char *channel;
    const uint8_t *message;
    size_t message_size;
    /* Answer with QuillfenMessengerSendResponse, exactly once. */
    const QuillfenMessageResponseHandle *response_handle;
} QuillfenMessage;

/* The message and its bytes are valid only during the call. */
typedef void (*QuillfenMessageCallback)(QuillfenMessenger *messenger, const QuillfenMessage *message, void *user_data);

/* Installs the handler for one channel, replacing any before it; a null callback removes it.
 * Messages arrive on the UI thread. */
QUILLFEN_ENGINE_API void QuillfenMessengerSetCallback(
    QuillfenMessenger *messenger, const char *channel, QuillfenMessageCallback callback, void *user_data);

/* Sends the reply to a message; data may be null when size is 0. Returns false when the
 * handle is unknown or already answered. */
QUILLFEN_ENGINE_API bool QuillfenMessengerSendResponse(
    QuillfenMessenger *messenger, const QuillfenMessageResponseHandle *handle, const uint8_t *data, size_t size);

/* The registrar of one native plugin, created on first request; it lives as long as the
 * engine. A plugin library takes it in its registration function. */
QUILLFEN_ENGINE_API QuillfenPluginRegistrar *QuillfenEngineGetPluginRegistrar(
    QuillfenEngine *engine, const char *plugin_name);

typedef void (*QuillfenFrameCallback)(void *user_data);

/* Runs the callback once, on the UI thread, after the next frame of the view is drawn. The
 * engine draws a frame only once the app shows something; while the view is not on screen,
 * that frame is drawn off screen. */
QUILLFEN_ENGINE_API void QuillfenEngineSetNextFrameCallback(
    QuillfenEngine *engine, QuillfenFrameCallback callback, void *user_data);

/* Picks up fonts installed or removed since the engine started. */
QUILLFEN_ENGINE_API void QuillfenEngineReloadSystemFonts(QuillfenEngine *engine);

/* The monitor's DPI (96 is a scale of 1). */
QUILLFEN_ENGINE_API unsigned QuillfenGetDpiForMonitor(QuillfenMonitor monitor);

/* Makes the engine's diagnostics follow standard output and error after the host has
 * attached or opened a console. */
QUILLFEN_ENGINE_API void QuillfenResyncOutputStreams(void);

#if defined(_WIN32)
/* Offers a message of the host's top-level window to the engine first. Returns true when the
 * engine handled it; *result then holds the window procedure's result. */
QUILLFEN_ENGINE_API bool QuillfenViewControllerHandleTopLevelWindowProc(QuillfenViewController *controller,
    QuillfenNativeWindow window, unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t *result);
#else
/* Without a host window of its own, the view is the program's top-level window. */
QUILLFEN_ENGINE_API void QuillfenViewSetTitle(QuillfenView *view, const char *title);
QUILLFEN_ENGINE_API void QuillfenViewShow(QuillfenView *view);

/* Runs the event loop until the last top-level window is closed; returns its exit code. */
QUILLFEN_ENGINE_API int QuillfenRunEventLoop(void);
#endif

#ifdef __cplusplus
}
#endif

#endif
