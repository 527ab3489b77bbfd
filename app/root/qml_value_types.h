#pragma once

// How the records and objects of the app's libraries appear in QML (module Quillfen.Base):
// catalog records as value types, the app-wide objects as types QML knows but cannot create.
// A CatalogSection reaches QML as its number, to be handed back to C++ as it is.

#include "app_updates.h"
#include "book_cache.h"
#include "catalog.h"
#include "catalog_controller.h"
#include "kept_update.h"
#include "listening_positions.h"
#include "playback.h"
#include "reading_progress.h"
#include "reading_settings.h"

#include <QObject>
#include <QtQml/qqml.h>

struct TrackForeign
{
    Q_GADGET
    QML_FOREIGN(Track)
    QML_VALUE_TYPE(track)
};

struct AudioItemForeign
{
    Q_GADGET
    QML_FOREIGN(AudioItem)
    QML_VALUE_TYPE(audioItem)
};

struct CategoryRefForeign
{
    Q_GADGET
    QML_FOREIGN(CategoryRef)
    QML_VALUE_TYPE(categoryRef)
};

struct CatalogStoryForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogStory)
    QML_VALUE_TYPE(catalogStory)
};

struct AppReleaseForeign
{
    Q_GADGET
    QML_FOREIGN(AppRelease)
    QML_VALUE_TYPE(appRelease)
};

struct CatalogControllerForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogController)
    QML_NAMED_ELEMENT(CatalogController)
    QML_UNCREATABLE("The app state owns the catalog controller")
};

struct PlaybackForeign
{
    Q_GADGET
    QML_FOREIGN(Playback)
    QML_NAMED_ELEMENT(Playback)
    QML_UNCREATABLE("The app state owns the playback state")
};

struct ListeningPositionsForeign
{
    Q_GADGET
    QML_FOREIGN(ListeningPositions)
    QML_NAMED_ELEMENT(ListeningPositions)
    QML_UNCREATABLE("The app state owns the listening positions")
};

struct BookCacheForeign
{
    Q_GADGET
    QML_FOREIGN(BookCache)
    QML_NAMED_ELEMENT(BookCache)
    QML_UNCREATABLE("The app state owns the book cache")
};

struct ReadingProgressStoresForeign
{
    Q_GADGET
    QML_FOREIGN(ReadingProgressStores)
    QML_NAMED_ELEMENT(ReadingProgressStores)
    QML_UNCREATABLE("The app state owns the reading-progress stores")
};

struct ReadingSettingsStoreForeign
{
    Q_GADGET
    QML_FOREIGN(ReadingSettingsStore)
    QML_NAMED_ELEMENT(ReadingSettingsStore)
    QML_UNCREATABLE("The app state owns the reading settings")
};

struct KeptUpdateStoreForeign
{
    Q_GADGET
    QML_FOREIGN(KeptUpdateStore)
    QML_NAMED_ELEMENT(KeptUpdateStore)
    QML_UNCREATABLE("The app state owns the kept update check")
};
