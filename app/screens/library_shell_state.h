#pragma once

// The state of the library shell for its whole life: its page stack, the observer that
// tracks the current section on it, and opening a place from the navigation bar.

#include "catalog_controller.h"
#include "section_observer.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class LibraryShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(SectionObserver *observer READ observer CONSTANT)
    // The shell's own page stack: a PageStack with a function openSection(section).
    Q_PROPERTY(QQuickItem *pageStack READ pageStack WRITE setPageStack NOTIFY pageStackChanged)

public:
    explicit LibraryShellState(QObject *parent = nullptr);

    [[nodiscard]] CatalogController *controller() const { return m_controller; }
    void setController(CatalogController *controller);
    [[nodiscard]] SectionObserver *observer() const { return m_observer; }
    [[nodiscard]] QQuickItem *pageStack() const { return m_pageStack; }
    void setPageStack(QQuickItem *pageStack);

    // The section that open(name) opens above the main menu; none for "Hauptmenü" and for a
    // name that is no section's.
    [[nodiscard]] static std::optional<CatalogSection> sectionToOpen(const QString &name);

    // Closes every page above the main menu, then opens the section with this name.
    Q_INVOKABLE void open(const QString &name);

Q_SIGNALS:
    void controllerChanged();
    void pageStackChanged();

private:
    QPointer<CatalogController> m_controller;
    SectionObserver *m_observer;
    QPointer<QQuickItem> m_pageStack;
};
