#pragma once

// The system text scale for the views (QML singleton TextScale): text sizes are multiplied by
// `factor`, and the story shelf counts its columns with it. It follows the running engine's
// SystemTextScale; without an engine (view tests) it follows one of its own at 1.0, which the
// test sets.

#include "system_text_scale.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

class TextScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal factor READ factor NOTIFY factorChanged)

public:
    // Follows `source`, or one of its own at 1.0 when there is none.
    explicit TextScale(SystemTextScale *source = nullptr, QObject *parent = nullptr);
    ~TextScale() override;

    static TextScale *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] qreal factor() const { return m_source ? m_source->factor() : 1.0; }
    [[nodiscard]] SystemTextScale *source() const { return m_source; }

Q_SIGNALS:
    void factorChanged();

private:
    std::unique_ptr<SystemTextScale> m_own;
    QPointer<SystemTextScale> m_source;
};
