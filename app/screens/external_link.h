#pragma once

// Opens an address outside the app for a view and tells it when that failed, only while the
// view that asked is still there: the object lives as long as its view, and a reply that
// arrives after it is gone is dropped.

#include "binary_messenger.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

class ExternalLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)

public:
    explicit ExternalLink(QObject *parent = nullptr);

    [[nodiscard]] bool isOpening() const { return m_pending > 0; }

    // Asks the host to open the address. A refusal, or no host to ask, ends in failed(); any
    // other error is a programming error and is not caught here.
    Q_INVOKABLE void open(const QUrl &address);

    // The messenger to ask instead of the running engine's.
    void setMessenger(BinaryMessenger *messenger) { m_messenger = messenger; }

Q_SIGNALS:
    void opened();
    void failed();
    void openingChanged();

private:
    QCoro::Task<> run(QUrl address);
    void settle(bool succeeded);

    QPointer<BinaryMessenger> m_messenger;
    int m_pending = 0;
};
