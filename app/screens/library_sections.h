#pragma once

// The library's four sections as the screens show them: display name (also the name of the
// section's route), tile picture, and the text of an empty section page.

#include "catalog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

struct LibrarySection
{
    Q_GADGET
    QML_VALUE_TYPE(librarySection)
    // Undefined in QML for the section whose page is the story shelf.
    Q_PROPERTY(QVariant empty READ emptyValue)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QUrl imageUrl READ imageUrl)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(CatalogSection section MEMBER section)
    Q_PROPERTY(bool storyShelf READ isStoryShelf)

public:
    std::optional<QString> empty;
    QString image;
    QString name;
    CatalogSection section = CatalogSection::music;

    bool operator==(const LibrarySection &) const = default;

    [[nodiscard]] QVariant emptyValue() const { return empty ? QVariant(*empty) : QVariant(); }
    // The tile picture as an asset picture URL.
    [[nodiscard]] QUrl imageUrl() const;
    // A section without empty text is shown as the story shelf.
    [[nodiscard]] bool isStoryShelf() const { return !empty.has_value(); }
};

inline const QString mainMenuName = QStringLiteral("Hauptmenü");

// The four rows in navigation order.
[[nodiscard]] const QList<LibrarySection> &librarySections();
// The row of a section, and the row with a name (none for any other name).
[[nodiscard]] const LibrarySection &librarySection(CatalogSection section);
[[nodiscard]] std::optional<LibrarySection> librarySectionNamed(const QString &name);

// The section table for QML: LibrarySections.all, LibrarySections.named("Musik") …
class LibrarySections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList all READ all CONSTANT)
    Q_PROPERTY(QString mainMenu READ mainMenu CONSTANT)
    // The navigation bar's entries: the main menu, then the sections in order.
    Q_PROPERTY(QStringList navigation READ navigation CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QVariantList all();
    [[nodiscard]] static QString mainMenu() { return mainMenuName; }
    [[nodiscard]] static QStringList navigation();
    // The row with this name, undefined for any other name.
    Q_INVOKABLE static QVariant named(const QString &name);
    Q_INVOKABLE static QVariant of(CatalogSection section);
};
