/*
 * Holds the shell's controller and page stack and turns a chosen name into calls on that stack.
 * The name is looked up in the section table, and the stack's own functions are invoked by name.
 */
#include "library_shell_state.h"

#include "library_sections.h"

LibraryShellState::LibraryShellState(QObject *parent)
    : QObject(parent)
    , m_observer(new SectionObserver(this))
{ }

void LibraryShellState::setController(CatalogController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

void LibraryShellState::setPageStack(QQuickItem *pageStack)
{
    if (m_pageStack == pageStack)
        return;
    m_pageStack = pageStack;
    Q_EMIT pageStackChanged();
}

std::optional<CatalogSection> LibraryShellState::sectionToOpen(const QString &name)
{
    const std::optional<LibrarySection> row = librarySectionNamed(name);
    if (!row)
        return std::nullopt;
    return row->section;
}

void LibraryShellState::open(const QString &name)
{
    if (!m_pageStack)
        return;
    // Popping first keeps sections from piling up on each other. For a name without a section this
    // is the only step, which leaves the first page showing.
    QMetaObject::invokeMethod(m_pageStack, "popToFirst");
    if (const std::optional<CatalogSection> section = sectionToOpen(name))
        QMetaObject::invokeMethod(m_pageStack, "openSection", Q_ARG(QVariant, QVariant::fromValue(*section)));
}
