#include "audio_view_support.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QtQuickControls2/QQuickStyle>

void qml_register_types_Quillfen_Audio();

namespace testsupport {

FakePlayerFactoryScope::FakePlayerFactoryScope()
    : m_previous(setAudioPlayerFactory([this] {
        auto player = std::make_unique<FakeAudioPlayer>();
        m_player = player.get();
        return player;
    }))
{
}

FakePlayerFactoryScope::~FakePlayerFactoryScope()
{
    setAudioPlayerFactory(std::move(m_previous));
}

AudioItem audioFile(const QString &name, std::optional<qint64> durationMs, QList<Track> tracks)
{
    return AudioItem{durationMs, std::nullopt, std::move(tracks),
        QUrl(QStringLiteral("https://quillfen.example/audio/") + name + QStringLiteral(".mp3"))};
}

void registerAudioViews(QQmlEngine &engine)
{
    static const bool registered = [] {
        qml_register_types_Quillfen_Audio();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QmlScene::QmlScene(const QByteArray &qml, const QVariantMap &properties, QSize size)
{
    registerAudioViews(m_engine);
    m_window.resize(size);
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
    QObject *object = component.createWithInitialProperties(properties);
    if (!object)
        qFatal("The test scene did not load: %s", qPrintable(component.errorString()));
    m_root = qobject_cast<QQuickItem *>(object);
    if (!m_root)
        qFatal("The test scene is not an item");
    m_root->setParentItem(m_window.contentItem());
    m_root->setSize(size);
    QObject::connect(&m_window, &QQuickWindow::widthChanged, m_root, [this] { m_root->setWidth(m_window.width()); });
    QObject::connect(&m_window, &QQuickWindow::heightChanged, m_root, [this] { m_root->setHeight(m_window.height()); });
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window))
        qFatal("The test window was not shown");
}

QmlScene::~QmlScene()
{
    delete m_root;
}

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *QmlScene::find(const QString &objectName) const
{
    return findItem(m_window.contentItem(), objectName);
}

QQuickItem *QmlScene::item(const QString &objectName) const
{
    QQuickItem *found = nullptr;
    // Views made by repeaters and layouts appear after the next polish.
    if (!QTest::qWaitFor([&] { return (found = find(objectName)) != nullptr; }, 2000))
        qFatal("No item named %s", qPrintable(objectName));
    return found;
}

void QmlScene::saveScreenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QImage image = m_window.grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY2(item->isVisible() && item->isEnabled(), qPrintable(item->objectName() + QStringLiteral(" cannot be clicked")));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace testsupport
