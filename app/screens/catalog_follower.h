#pragma once

// The part of a page's state that follows the catalog controller: whenever the controller
// puts a new catalog on show, and whenever the page changes what it shows, the state is shown the
// current catalog once more. Made by QML, it waits until all its properties are set.

#include "catalog.h"
#include "catalog_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class CatalogFollower : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(CatalogController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    using QObject::QObject;

    [[nodiscard]] CatalogController *controller() const { return m_controller; }
    void setController(CatalogController *controller);

    // Shows what this catalog holds for the page (none: nothing loaded yet).
    virtual void showCatalog(const CatalogRef &catalog) = 0;

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void controllerChanged();

protected:
    // Shows the controller's current catalog again.
    void rebuild();

private:
    QPointer<CatalogController> m_controller;
    bool m_complete = true;
};
