/*
 * Refreshes a page's state on catalog changes, a change of controller and completion by QML, all
 * through rebuild().
 */
#include "catalog_follower.h"

void CatalogFollower::setController(CatalogController *controller)
{
    if (m_controller == controller)
        return;
    // Without this, the former controller's changes would still trigger rebuilds.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &CatalogController::catalogChanged, this, &CatalogFollower::rebuild);
    Q_EMIT controllerChanged();
    rebuild();
}

void CatalogFollower::classBegin()
{
    m_complete = false;
}

void CatalogFollower::componentComplete()
{
    m_complete = true;
    rebuild();
}

void CatalogFollower::rebuild()
{
    // Calls between classBegin() and componentComplete() are dropped, and the latter makes up for
    // them once. An object made in C++ starts out complete.
    if (m_complete)
        showCatalog(m_controller ? m_controller->catalog() : CatalogRef());
}
