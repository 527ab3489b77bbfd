#pragma once

// The system's text size as a factor for the app's text (1.0 at the normal size): on Windows
// the accessibility setting "Make text bigger", on Linux the desktop's text-scaling factor
// where one is set. It follows changes of the setting while the app runs.

#include "engine_export.h"

#include <QObject>

#include <memory>

class QUILLFEN_ENGINE_EXPORT SystemTextScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal factor READ factor NOTIFY factorChanged)

public:
    // Reads the system setting and watches it.
    explicit SystemTextScale(QObject *parent = nullptr);
    ~SystemTextScale() override;

    // Not watching the system: `factor` until set otherwise (for tests).
    static std::unique_ptr<SystemTextScale> fixed(qreal factor);

    [[nodiscard]] qreal factor() const { return m_factor; }
    // A factor that is no positive finite number counts as 1.0.
    void setFactor(qreal factor);

    // The platform's current setting, 1.0 where it has none.
    [[nodiscard]] static qreal readSystemFactor();

Q_SIGNALS:
    void factorChanged();

private:
    struct FixedTag
    {
    };
    SystemTextScale(FixedTag, qreal factor);

    class Watcher;
    qreal m_factor = 1.0;
    std::unique_ptr<Watcher> m_watcher;
};
