/*
 * Passes on the changes of a system text scale to QML, whether the scale is borrowed or its own.
 */
#include "text_scale.h"

#include "engine.h"

TextScale::TextScale(SystemTextScale *source, QObject *parent)
    : QObject(parent)
{
    if (!source) {
        m_own = SystemTextScale::fixed(1.0);
        source = m_own.get();
    }
    m_source = source;
    connect(source, &SystemTextScale::factorChanged, this, &TextScale::factorChanged);
}

TextScale::~TextScale() = default;

TextScale *TextScale::create(QQmlEngine *, QJSEngine *)
{
    const Engine *engine = Engine::current();
    // No parent is set, as the QML engine takes ownership of the singleton.
    return new TextScale(engine ? engine->textScale() : nullptr);
}
