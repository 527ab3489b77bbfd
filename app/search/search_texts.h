/*
 * Gives QML and C++ the same fixed German wording: each text is a static function that C++ can
 * call without an object, and a property of the QML singleton reads that same function.
 */
#pragma once

// The search's own texts, in one place for its button and page.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SearchTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The header's button and the field's accessible name.
    Q_PROPERTY(QString action READ action CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString results READ results CONSTANT)
    Q_PROPERTY(QString articleFailed READ articleFailed CONSTANT)

public:
    using QObject::QObject;

    // The properties are constant and have no notify signal, so a text must not change while the
    // program runs.
    [[nodiscard]] static QString action() { return QStringLiteral("Suchen"); }
    // Also the back label that searchDestination() hands to the story page.
    [[nodiscard]] static QString heading() { return QStringLiteral("Suche"); }
    [[nodiscard]] static QString placeholder() { return QStringLiteral("Titel, Ordner, Track oder Stichwort"); }
    [[nodiscard]] static QString back() { return QStringLiteral("Zurück"); }
    [[nodiscard]] static QString results() { return QStringLiteral("Suchergebnisse"); }
    [[nodiscard]] static QString articleFailed() { return QStringLiteral("Die Seite konnte nicht geöffnet werden."); }
};
