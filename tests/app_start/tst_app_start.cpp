#include "app_start.h"

#include "assets.h"
#include "audio_player_factory.h"
#include "diagnostic_capture.h"
#include "engine.h"
#include "errors.h"
#include "licence_registry.h"
#include "plugin_registry.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SilentPlayer final : public AudioPlayer
{
public:
    void setEvents(AudioPlayerEvents) override {}
    QCoro::Task<> play(QString, std::chrono::microseconds) override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> resume() override { co_return; }
    QCoro::Task<> seek(std::chrono::microseconds) override { co_return; }
    [[nodiscard]] AudioPlayerState state() const override { return AudioPlayerState::stopped; }
};

class SilentPlayerSource final : public AudioPlayerSource
{
public:
    std::unique_ptr<AudioPlayer> createPlayer() override
    {
        ++made;
        return std::make_unique<SilentPlayer>();
    }
    int made = 0;
};

} // namespace

class TestAppStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startShowsRootWithRelease_data();
    void startShowsRootWithRelease();
    void licencesAreReadOnlyWhenRegistryIsRead();
    void audioPlayerComesFromThePlugin();

private:
    void writeAsset(const QString &key, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Engine> m_engine;
};

void TestAppStart::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    writeAsset(fontLicenceAsset, "Copyright 2022 The Bricolage Grotesque Project Authors\n\nSIL OPEN FONT LICENSE\n");
    writeAsset(QStringLiteral("assets/licences/index.json"),
               R"([{"package": "libzip4", "text": "libzip4.txt", "libraries": ["libzip.so.4"]}])");
    writeAsset(QStringLiteral("assets/licences/libzip4.txt"), "Files: *\nLicense: BSD-3-clause\n");
    m_engine = std::make_unique<Engine>(m_folder->path());
    m_engine->createView(QSize(1280, 720));
}

void TestAppStart::cleanup()
{
    m_engine.reset();
    LicenceRegistry::reset();
    setAssetReader({});
    setAudioPlayerFactory({});
}

void TestAppStart::writeAsset(const QString &key, const QByteArray &bytes)
{
    const QString path = m_folder->filePath(key);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestAppStart::startShowsRootWithRelease_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("releaseLine");
    QTest::addColumn<QStringList>("diagnostics");
    QTest::addRow("version and date") << QByteArray("version: 1.0.3+16\nquillfen_release_date: 2026-12-20\n")
                                      << "Version 1.0.3 · Release 20.12.2026" << QStringList();
    QTest::addRow("no version line") << QByteArray("name: quillfen\n") << "" << QStringList();
    QTest::addRow("no manifest asset")
        << QByteArray() << ""
        << QStringList{"Installierte Version konnte nicht gelesen werden: Asset nicht verfügbar, "
                       "Pfad = 'assets/app_manifest.yaml' (no such asset)"};
}

void TestAppStart::startShowsRootWithRelease()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, releaseLine);
    QFETCH(QStringList, diagnostics);
    if (!manifest.isEmpty())
        writeAsset(QStringLiteral("assets/app_manifest.yaml"), manifest);
    testsupport::DiagnosticCapture captured;
    testsupport::runTask(startApp());

    QQuickItem *root = m_engine->root();
    QVERIFY(root);
    QCOMPARE(root->property("releaseLine").toString(), releaseLine);
    QCOMPARE(root->size(), QSizeF(1280, 720));
    QCOMPARE(captured.lines(), diagnostics);

    if (qEnvironmentVariableIsSet("QUILLFEN_SCREENSHOT_DIR") && !releaseLine.isEmpty()) {
        QDir().mkpath(qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR"));
        QVERIFY(m_engine->view()->grabWindow().save(qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR")
                                                    + QStringLiteral("/app_root.png")));
    }
}

void TestAppStart::licencesAreReadOnlyWhenRegistryIsRead()
{
    writeAsset(QStringLiteral("assets/app_manifest.yaml"), "version: 1.0.3\n");
    testsupport::runTask(startApp());
    QVERIFY(m_engine->root());

    // Changed after start-up: the registry shows what the asset holds when it is read.
    writeAsset(fontLicenceAsset, "Copyright 2022\nThe Authors\n\nPREAMBLE\r\nThe goals\n");
    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.front().packages, QStringList{QStringLiteral("Bricolage Grotesque")});
    QCOMPARE(entries.front().paragraphs, (QStringList{"Copyright 2022 The Authors", "PREAMBLE The goals"}));
    // The shipped packages follow the font.
    QCOMPARE(entries.back().packages, QStringList{QStringLiteral("libzip4")});
    QCOMPARE(entries.back().paragraphs, QStringList{QStringLiteral("Files: *\nLicense: BSD-3-clause")});

    QVERIFY(QFile::remove(m_folder->filePath(fontLicenceAsset)));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, static_cast<void>(LicenceRegistry::entries()));
}

void TestAppStart::audioPlayerComesFromThePlugin()
{
    bindToEngine();
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, static_cast<void>(createConfiguredAudioPlayer()));

    auto *source = new SilentPlayerSource;
    m_engine->plugins()
        ->registrar(QStringLiteral("AudioPlayerPlugin"))
        ->publish(QString::fromLatin1(audioPlayerObjectName), source);
    const std::unique_ptr<AudioPlayer> player = createConfiguredAudioPlayer();
    QVERIFY(dynamic_cast<SilentPlayer *>(player.get()));
    QCOMPARE(source->made, 1);
}

QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
