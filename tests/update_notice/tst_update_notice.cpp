#include "app_update_notice_state.h"
#include "assets.h"
#include "errors.h"
#include "fake_site.h"
#include "method_channel.h"
#include "task_runner.h"
#include "transient_message.h"

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <qcorofuture.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QUrl installer(QStringLiteral("https://downloads.quillfen.example/app/windows/QUILLFEN-1.5.0-win.zip"));
const QByteArray manifestPath = "/app/windows/latest.json";

enum class Outcome { update, none, formatError, otherError };

// A check that counts its calls and ends with the given outcome once `release` is fulfilled.
struct ScriptedCheck
{
    int calls = 0;
    Outcome outcome = Outcome::update;
    QPromise<void> release;

    UpdateCheck function()
    {
        release.start();
        return [this]() -> QCoro::Task<std::optional<AppUpdate>> {
            ++calls;
            co_await release.future();
            switch (outcome) {
            case Outcome::update:
                co_return AppUpdate{installer, QStringLiteral("1.5.0")};
            case Outcome::none:
                co_return std::nullopt;
            case Outcome::formatError:
                throw FormatError(QStringLiteral("kaputt"));
            case Outcome::otherError:
                throw std::logic_error("unexpected");
            }
            co_return std::nullopt;
        };
    }
    void finish() { release.finish(); }
};

// An opener that records its addresses and answers each call when told to.
struct ScriptedOpener
{
    QList<QUrl> addresses;
    std::unique_ptr<QPromise<void>> pending;
    bool refuse = true;

    LinkOpener function()
    {
        return [this](QUrl address) -> QCoro::Task<> {
            addresses.append(address);
            pending = std::make_unique<QPromise<void>>();
            pending->start();
            co_await pending->future();
            if (refuse)
                throw MethodCallError("open_failed", "refused", {});
        };
    }
    void answer() { pending->finish(); }
};

void settle()
{
    // Coroutines resume from queued calls; a few turns of the loop let them finish.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

AssetReader installedVersion(QByteArray manifest)
{
    return [manifest = std::move(manifest)](const QString &key) {
        if (key != QLatin1String("assets/app_manifest.yaml"))
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        return manifest;
    };
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestUpdateNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FakeSite::trustTestCaOnly(); }
    void cleanup() { setAssetReader({}); }

    void checksOnceAtItsFirstDisplay()
    {
        ScriptedCheck check;
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        settle();
        QCOMPARE(check.calls, 0);

        notice.start();
        notice.start();
        settle();
        QCOMPARE(check.calls, 1);
        QVERIFY(!notice.isShown());

        check.finish();
        settle();
        QVERIFY(notice.isShown());
        notice.start();
        settle();
        QCOMPARE(check.calls, 1);
    }

    void display_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addRow("newer release") << Outcome::update << true << "QUILLFEN 1.5.0 ist verfügbar.";
        QTest::addRow("no newer release") << Outcome::none << false << "";
        QTest::addRow("format error") << Outcome::formatError << false << "";
        QTest::addRow("any other error") << Outcome::otherError << false << "";
    }

    void display()
    {
        QFETCH(Outcome, outcome);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        ScriptedCheck check;
        check.outcome = outcome;
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        QSignalSpy changes(&notice, &AppUpdateNoticeState::updateChanged);
        notice.start();
        settle();
        QCOMPARE(notice.isShown(), false);
        QCOMPARE(notice.text(), QString());

        check.finish();
        settle();
        QCOMPARE(notice.isShown(), shown);
        QCOMPARE(notice.text(), text);
        QCOMPARE(changes.size(), shown ? 1 : 0);
        QCOMPARE(notice.buttonText(), QStringLiteral("Update herunterladen"));
    }

    void aNoticeGoneBeforeItsCheckEndsIsLeftAlone()
    {
        ScriptedCheck check;
        ScriptedOpener opener;
        auto notice = std::make_unique<AppUpdateNoticeState>(check.function(), opener.function());
        notice->start();
        settle();
        notice.reset();
        check.finish();
        settle();
        QCOMPARE(check.calls, 1);
    }

    void aRefusedDownloadLinkIsReportedAndTheNoticeStays()
    {
        ScriptedCheck check;
        check.finish();
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        TransientMessage messages;
        notice.setMessages(&messages);
        QSignalSpy shown(&messages, &TransientMessage::textChanged);
        notice.start();
        settle();
        QVERIFY(notice.isShown());

        notice.download();
        settle();
        QCOMPARE(opener.addresses, QList<QUrl>{installer});
        QVERIFY(!messages.isShown());
        opener.answer();
        settle();
        QVERIFY(messages.isShown());
        QCOMPARE(messages.text(), QStringLiteral("Der Downloadlink konnte nicht geöffnet werden."));
        QCOMPARE(messages.durationMs(), 4000);
        QVERIFY(notice.isShown());

        // The button works again after a refusal.
        messages.dismiss();
        notice.download();
        settle();
        opener.answer();
        settle();
        QVERIFY(messages.isShown());
        QCOMPARE(opener.addresses.size(), 2);
    }

    void anOpenedDownloadLinkShowsNothing()
    {
        ScriptedCheck check;
        check.finish();
        ScriptedOpener opener;
        opener.refuse = false;
        AppUpdateNoticeState notice(check.function(), opener.function());
        TransientMessage messages;
        notice.setMessages(&messages);
        notice.start();
        settle();
        notice.download();
        settle();
        opener.answer();
        settle();
        QCOMPARE(opener.addresses, QList<QUrl>{installer});
        QVERIFY(!messages.isShown());
    }

    void aRefusalAfterTheNoticeIsGoneShowsNothing()
    {
        ScriptedCheck check;
        check.finish();
        ScriptedOpener opener;
        auto notice = std::make_unique<AppUpdateNoticeState>(check.function(), opener.function());
        TransientMessage messages;
        notice->setMessages(&messages);
        notice->start();
        settle();
        notice->download();
        settle();
        notice.reset();
        opener.answer();
        settle();
        QVERIFY(!messages.isShown());
    }

    void withoutAnUpdateTheButtonOpensNothing()
    {
        ScriptedCheck check;
        check.outcome = Outcome::none;
        check.finish();
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        notice.start();
        settle();
        notice.download();
        settle();
        QVERIFY(opener.addresses.isEmpty());
    }

    // The real check against a release manifest on loopback.
    void realCheck_data()
    {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("manifestVersion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        QTest::addRow("newer release") << QByteArray("version: 1.4.2\n") << QByteArray("1.5.0")
                                       << "QUILLFEN 1.5.0 ist verfügbar." << 1;
        QTest::addRow("equal versions") << QByteArray("version: 1.4.2\n") << QByteArray("1.4.2") << "" << 1;
        QTest::addRow("no version line: no request") << QByteArray("name: quillfen\n") << QByteArray("1.5.0") << ""
                                                     << 0;
    }

    void realCheck()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, manifestVersion);
        QFETCH(QString, text);
        QFETCH(int, requests);
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        site.serve(manifestPath, FakeResponse::ok(R"({"version": ")" + manifestVersion
                                                      + R"(", "download": "QUILLFEN-1.5.0-win.zip"})",
                                                  "application/json"));
        setAssetReader(installedVersion(installed));
        const QUrl manifest = site.url(QString::fromLatin1(manifestPath));
        ScriptedOpener opener;
        AppUpdateNoticeState notice;
        notice.setManifest(manifest);
        QSignalSpy changes(&notice, &AppUpdateNoticeState::updateChanged);
        notice.start();
        if (!text.isEmpty())
            QVERIFY(changes.wait(10000));
        else
            QTRY_COMPARE(site.requestCount(manifestPath), requests);
        settle();
        QCOMPARE(notice.text(), text);
        QCOMPARE(site.requestCount(manifestPath), requests);
    }

    void offlineShowsNothing()
    {
        // A port that nobody listens on any more: the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl manifest(QStringLiteral("https://localhost:%1/app/windows/latest.json").arg(closed.serverPort()));
        closed.close();
        setAssetReader(installedVersion("version: 1.4.2\n"));
        bool done = false;
        ScriptedOpener opener;
        AppUpdateNoticeState notice(
            [manifest, &done]() -> QCoro::Task<std::optional<AppUpdate>> {
                auto update = co_await checkWindowsRelease(manifest);
                done = true;
                co_return update;
            },
            opener.function());
        notice.start();
        QTRY_VERIFY(done);
        settle();
        QVERIFY(!notice.isShown());
        QCOMPARE(notice.text(), QString());
    }
};

QTEST_GUILESS_MAIN(TestUpdateNotice)
#include "tst_update_notice.moc"
