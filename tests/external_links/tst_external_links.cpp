/*
 * Sends addresses through the app's external link call to the Linux handler in the same process,
 * with the browser replaced by a recording opener. A BinaryMessenger joins the two sides:
 * openExternalLink or an ExternalLink sends on it, HostSide hands the message to
 * handleExternalLinkCall and returns the encoded answer. The table-driven test covers the host's
 * answers, two short tests cover a call that has no handler or no messenger, and a longer one
 * covers the signals of ExternalLink. HostSide has to be set up on the messenger before the first
 * call. The last test stands apart and checks the table of social links.
 */
#include "binary_messenger.h"
#include "build_settings.h"
#include "external_link.h"
#include "legal/external_links.h"
#include "linux/external_links.h"
#include "method_channel.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::runTask;

namespace {

// The Linux host's channel handler on a messenger of the test's own, with an opener that
// records what it was asked to open.
class HostSide
{
public:
    // The handler captures this, so a HostSide has to stay at its address for as long as the
    // messenger may deliver a message to it.
    HostSide(BinaryMessenger &messenger, bool opens)
    {
        messenger.setMessageHandler(
            externalLinksChannelName, [this, opens](const QByteArray &message, BinaryMessenger::Reply reply) {
                const codec::Bytes answer
                    = handleExternalLinkCall(reinterpret_cast<const std::uint8_t *>(message.constData()),
                        std::size_t(message.size()), [this, opens](const std::string &address) {
                            // Recorded before the result is returned, so an address whose opening
                            // fails is listed too.
                            m_opened.append(QString::fromStdString(address));
                            return opens;
                        });
                // This QByteArray constructor copies the bytes, so the reply does not depend on
                // answer, which ends with this call.
                reply(QByteArray(reinterpret_cast<const char *>(answer.data()), qsizetype(answer.size())));
            });
    }

    [[nodiscard]] const QStringList &opened() const { return m_opened; }

private:
    QStringList m_opened;
};

// "done", or the error code of the host's refusal.
QString outcomeOf(const QUrl &address, BinaryMessenger &messenger)
{
    // Only a MethodCallError becomes a code. An exception of an unrelated type leaves this
    // function and fails the test that called it.
    try {
        runTask(openExternalLink(address, &messenger));
        return QStringLiteral("done");
    } catch (const MethodCallError &error) {
        return QString::fromStdString(error.code());
    }
}

} // namespace

class TestExternalLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostAnswers_data();
    void hostAnswers();
    void noHandlerFails();
    void noEngineFails();
    void viewHearsOfFailureOnlyWhileItLives();
    void socialLinkTable();
};

void TestExternalLinks::hostAnswers_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("opened");
    QTest::addRow("an article") << QUrl(QStringLiteral("https://quillfen.example/beitrag/")) << true << "done"
                                << QStringList { "https://quillfen.example/beitrag/" };
    // The opener gets the address percent-encoded as UTF-8: ü becomes %C3%BC, the space %20 and ä
    // %C3%A4.
    QTest::addRow("sent in its encoded form")
        << QUrl(QStringLiteral("https://quillfen.example/bücher neu/?q=ä")) << true << "done"
        << QStringList { "https://quillfen.example/b%C3%BCcher%20neu/?q=%C3%A4" };
    // The opener would succeed here, yet the list stays empty: the scheme is refused before the
    // opener is asked.
    QTest::addRow("plain http is refused by the host")
        << QUrl(QStringLiteral("http://quillfen.example/")) << true << "invalid_url" << QStringList {};
    // Here the opener is asked and returns false, so the address is listed although the outcome is
    // an error.
    QTest::addRow("the browser does not start") << QUrl(QStringLiteral("https://quillfen.example/")) << false
                                                << "open_failed" << QStringList { "https://quillfen.example/" };
}

void TestExternalLinks::hostAnswers()
{
    QFETCH(QUrl, address);
    QFETCH(bool, opens);
    QFETCH(QString, outcome);
    QFETCH(QStringList, opened);
    BinaryMessenger messenger;
    HostSide host(messenger, opens);
    QCOMPARE(outcomeOf(address, messenger), outcome);
    QCOMPARE(host.opened(), opened);
}

void TestExternalLinks::noHandlerFails()
{
    // A messenger without a handler on the channel gives an error of its own type, distinct from a
    // refusal by the host.
    BinaryMessenger messenger;
    QVERIFY(testsupport::runTaskExpecting<MissingHandlerError>(
        openExternalLink(QUrl(QStringLiteral("https://quillfen.example/")), &messenger)));
}

void TestExternalLinks::noEngineFails()
{
    // Without the second argument the call falls back to its default messenger, and this process
    // has set none up.
    QVERIFY(testsupport::runTaskExpecting<ChannelError>(
        openExternalLink(QUrl(QStringLiteral("https://quillfen.example/")))));
}

void TestExternalLinks::viewHearsOfFailureOnlyWhileItLives()
{
    BinaryMessenger messenger;
    HostSide host(messenger, true);

    ExternalLink link;
    link.setMessenger(&messenger);
    QSignalSpy failed(&link, &ExternalLink::failed);
    QSignalSpy opened(&link, &ExternalLink::opened);
    // The host refuses plain http, which makes this a failure even with an opener that succeeds.
    link.open(QUrl(QStringLiteral("http://quillfen.example/")));
    // open() returns before the answer is in. The answer comes while wait() runs the event loop.
    QVERIFY(link.isOpening());
    QVERIFY(failed.wait(5000));
    QCOMPARE(opened.count(), 0);
    QVERIFY(!link.isOpening());

    link.open(QUrl(QStringLiteral("https://quillfen.example/")));
    QVERIFY(opened.wait(5000));
    // The count is still the one from the refused address, so the successful opening did not also
    // report a failure.
    QCOMPARE(failed.count(), 1);

    // A view that is gone before the reply arrives hears nothing, and nothing breaks.
    int heard = 0;
    auto *gone = new ExternalLink;
    gone->setMessenger(&messenger);
    // The listener is the context of both connections and is declared after heard, so it goes
    // first and the lambdas cannot run on a dead counter.
    QObject listener;
    connect(gone, &ExternalLink::failed, &listener, [&heard] { ++heard; });
    connect(gone, &ExternalLink::opened, &listener, [&heard] { ++heard; });
    gone->open(QUrl(QStringLiteral("http://quillfen.example/spaet")));
    // No event loop runs between open() and this delete, so the call is still under way when the
    // view goes.
    delete gone;
    const int asked = int(host.opened().size());
    // A link opened after it hears its own answer once the earlier answer has arrived too.
    ExternalLink witness;
    witness.setMessenger(&messenger);
    QSignalSpy witnessFailed(&witness, &ExternalLink::failed);
    witness.open(QUrl(QStringLiteral("http://quillfen.example/danach")));
    QVERIFY(witnessFailed.wait(5000));
    // Zero means something only now: the witness was opened later on the same messenger and
    // already has its answer.
    QCOMPARE(heard, 0);
    // Both http addresses were refused before the opener, so the number of opened pages has not
    // moved.
    QCOMPARE(host.opened().size(), asked);

    // Without a host on the channel the view hears of the failure as well.
    BinaryMessenger silent;
    ExternalLink unanswered;
    unanswered.setMessenger(&silent);
    QSignalSpy unansweredFailed(&unanswered, &ExternalLink::failed);
    unanswered.open(QUrl(QStringLiteral("https://quillfen.example/")));
    QVERIFY(unansweredFailed.wait(5000));
}

// The order counts as well as the content, because the entries are compared by index.
void TestExternalLinks::socialLinkTable()
{
    const QList<SocialLink> &links = socialLinks();
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0].name, QStringLiteral("YouTube"));
    QCOMPARE(links[0].image, QStringLiteral("youtube.webp"));
    QCOMPARE(links[0].url, BuildSettings::youtubeUrl());
    QCOMPARE(links[1].name, QStringLiteral("Instagram"));
    QCOMPARE(links[1].image, QStringLiteral("instagram.webp"));
    QCOMPARE(links[1].url, BuildSettings::instagramUrl());
    for (const SocialLink &link : links)
        QVERIFY(link.url.startsWith(QStringLiteral("https://")));
}

// Nothing here needs a window, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestExternalLinks)
#include "tst_external_links.moc"
