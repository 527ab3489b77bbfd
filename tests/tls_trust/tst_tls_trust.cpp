/*
 * Checks which CA certificates trustingExtraCertificates adds to a TLS configuration, and that
 * QML's network managers and appTlsConfiguration carry such trust into real connections. One
 * loopback TLS site, started in initTestCase, answers all fetches. Several tests start from a base
 * that trusts a single unrelated system CA, so that the handshake fails until the test CA is
 * added. The last test replaces the process's default configuration and therefore has to stay
 * behind the others.
 */
#include "build_settings.h"
#include "fake_site.h"
#include "qml_engine_setup.h"
#include "qml_url_policy.h"
#include "tls_trust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>

namespace {

// A configuration that trusts one CA of no use for the test site: whatever lets a connection
// through must come from the extra certificates.
QSslCertificate unrelatedCa()
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    // Null on a system without CA certificates; initTestCase then fails, and Qt Test runs none of
    // the tests.
    return system.isEmpty() ? QSslCertificate() : system.first();
}

// Fetches the site's root with the manager; the error Qt reports, NoError on success.
QNetworkReply::NetworkError fetchWith(QNetworkAccessManager &manager, QNetworkRequest request)
{
    QNetworkReply *reply = manager.get(request);
    // The reply reports its end from the event loop, so a spy set up after get() still catches it.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10'000))
        return QNetworkReply::TimeoutError;
    // Deletion waits for the event loop, so the error can still be read below. After a timeout the
    // reply is left to the manager, which is its parent.
    reply->deleteLater();
    return reply->error();
}

QNetworkReply::NetworkError fetch(const FakeSite &site, const QSslConfiguration &configuration)
{
    // A new manager for each fetch, so that no connection opened under another configuration is
    // used again.
    QNetworkAccessManager manager;
    QNetworkRequest request(site.url(QStringLiteral("/")));
    request.setSslConfiguration(configuration);
    return fetchWith(manager, request);
}

} // namespace

class TestTlsTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!unrelatedCa().isNull(), "the system has no CA certificates to start from");
        m_site.serve("/", FakeResponse::ok("ok"));
        QVERIFY(m_site.start());
    }

    void extraCaMakesTheSiteTrusted()
    {
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        base.setCaCertificates({ unrelatedCa() });
        // The counter-check: if the site were reachable without the test CA, the success below
        // would prove nothing.
        QCOMPARE(fetch(m_site, base), QNetworkReply::SslHandshakeFailedError);
        const QSslConfiguration trusting = trustingExtraCertificates(base, FakeSite::testCaCertificate().toPem());
        QCOMPARE(fetch(m_site, trusting), QNetworkReply::NoError);
    }

    void baseCertificatesStayTrusted()
    {
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        base.setCaCertificates({ unrelatedCa() });
        const QSslConfiguration trusting = trustingExtraCertificates(base, FakeSite::testCaCertificate().toPem());
        // Order counts in this comparison: the base's own list first, the extra certificate behind
        // it.
        QCOMPARE(trusting.caCertificates(), (QList<QSslCertificate> { unrelatedCa(), FakeSite::testCaCertificate() }));
        QCOMPARE(trusting.peerVerifyMode(), base.peerVerifyMode());
    }

    void baseWithoutListGetsTheSystemCertificates()
    {
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        // An empty list is filled with the system's certificates before the extra one is appended:
        // 140 of them would give 141, with the test CA last.
        base.setCaCertificates({});
        const QList<QSslCertificate> trusted
            = trustingExtraCertificates(base, FakeSite::testCaCertificate().toPem()).caCertificates();
        QCOMPARE(trusted.size(), QSslConfiguration::systemCaCertificates().size() + 1);
        QVERIFY(trusted.contains(unrelatedCa()));
        QCOMPARE(trusted.last(), FakeSite::testCaCertificate());
    }

    void textWithoutCertificateChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::addRow("empty") << QByteArray();
        // Framed like PEM but with a label that is no certificate's. The base's list must come
        // back as it was, not emptied.
        QTest::addRow("not PEM") << QByteArray("-----BEGIN NONSENSE-----\nabc\n-----END NONSENSE-----\n");
    }

    void textWithoutCertificateChangesNothing()
    {
        QFETCH(QByteArray, pem);
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        base.setCaCertificates({ unrelatedCa() });
        QCOMPARE(trustingExtraCertificates(base, pem).caCertificates(), QList<QSslCertificate> { unrelatedCa() });
    }

    void qmlLoadsUseTheAppTrust()
    {
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        base.setCaCertificates({ unrelatedCa() });
        // As QML asks: a plain request, whatever the process's default trusts.
        const QNetworkRequest request(m_site.url(QStringLiteral("/")));
        // The loopback site is one of the hosts whose pictures are shown.
        QmlUrlPolicy policy = appQmlUrlPolicy();
        policy.webHosts.append(m_site.authority());
        // The same request goes through two factories that differ only in their configuration, so
        // the differing results come from the trust each was given.
        AppNetworkAccessFactory untrusting(qmlTransferTimeout, base, policy);
        // Created without a parent, so the test owns the manager.
        std::unique_ptr<QNetworkAccessManager> without(untrusting.create(nullptr));
        QCOMPARE(fetchWith(*without, request), QNetworkReply::SslHandshakeFailedError);
        AppNetworkAccessFactory trusting(
            qmlTransferTimeout, trustingExtraCertificates(base, FakeSite::testCaCertificate().toPem()), policy);
        std::unique_ptr<QNetworkAccessManager> with(trusting.create(nullptr));
        QCOMPARE(fetchWith(*with, request), QNetworkReply::NoError);
    }

    void appConfigurationOfThisBuildFollowsTheDefault()
    {
        // The exact comparison below holds only for a build that adds no certificates to the
        // default's list.
        if (!BuildSettings::extraCaCertificates().isEmpty())
            QSKIP("this build trusts CA certificates of its own");
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({ FakeSite::testCaCertificate() });
        // Stays in force for the rest of the process. Slots run in the order they are declared, so
        // the tests above have started from the untouched default.
        QSslConfiguration::setDefaultConfiguration(configuration);
        QCOMPARE(appTlsConfiguration().caCertificates(), QList<QSslCertificate> { FakeSite::testCaCertificate() });
        QCOMPARE(fetch(m_site, appTlsConfiguration()), QNetworkReply::NoError);
    }

private:
    FakeSite m_site { FakeSite::Transport::tls };
};

QTEST_GUILESS_MAIN(TestTlsTrust)
#include "tst_tls_trust.moc"
