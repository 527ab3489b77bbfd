/*
 * Checks which addresses the app's QML may load pictures and code from, first as plain answers of
 * a QmlUrlPolicy and then through the parts that act on it. The table tests need no network: they
 * ask a hand-built policy and a QmlUrlGuard directly. Later tests send requests through the
 * network managers and load real Image, Text and Loader items in a QmlScene. Two local servers,
 * one with TLS and one plain, count what reaches them, and a FileOpenWatch counts opens of a local
 * file, so a refusal is shown by nothing having arrived as well as by the error.
 */
#include "epub_fixture.h"
#include "fake_site.h"
#include "file_open_watch.h"
#include "label_hosts.h"
#include "qml_scene.h"
#include "qml_url_policy.h"

#include <QDir>
#include <QImage>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::FileOpenWatch;
using testsupport::QmlScene;
using DataType = QQmlAbstractUrlInterceptor::DataType;

// Lets the enum travel as a test data column, through addColumn() and QFETCH. The macro
// specializes a Qt template, so it has to stand outside the namespace below.
Q_DECLARE_METATYPE(QQmlAbstractUrlInterceptor::DataType)

namespace {

// UrlString is what the engine passes for addresses that are not code, such as an Image's source.
// The other three types stand for code, and the tables hold them to different folders.
constexpr DataType picture = QQmlAbstractUrlInterceptor::UrlString;
constexpr DataType qmlFile = QQmlAbstractUrlInterceptor::QmlFile;
constexpr DataType script = QQmlAbstractUrlInterceptor::JavaScriptFile;
constexpr DataType qmldir = QQmlAbstractUrlInterceptor::QmldirFile;

// The policy of the table: the label's three hosts, the asset pictures, one folder of QML code
// and one of pictures.
QmlUrlPolicy tablePolicy()
{
    QmlUrlPolicy policy;
    // The third entry carries a port, yet the tables let downloads.quillfen.example pass without
    // one and quillfen.example pass with :8443. The host name decides, not the port.
    policy.webHosts = { QStringLiteral("quillfen.example"), QStringLiteral("www.quillfen.example"),
        QStringLiteral("downloads.quillfen.example:8443") };
    policy.imageProviders = { QStringLiteral("asset") };
    policy.codeFolders = { QStringLiteral("/opt/qt/qml") };
    policy.pictureFolders = { QStringLiteral("/tmp/bilder") };
    return policy;
}

// Gives the served body and, called again with the same size and colour, the expected one. The
// comparison in managerSendsOnlyAllowedRequests() relies on equal input giving equal bytes.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return testsupport::encodedImage(image);
}

// The target goes into the header as given, so a test can point it at a file: or http: address as
// easily as at an allowed one.
FakeResponse redirectTo(const QByteArray &target)
{
    FakeResponse response = FakeResponse::withStatus(302);
    response.headers.append({ "Location", target });
    return response;
}

// The values of QML's Image.status, which the tests read as a plain int; `failed` is Image.Error.
// The numbers have to stay those of QML.
enum ImageStatus { null = 0, ready = 1, loading = 2, failed = 3 };

} // namespace

// QTest runs each slot once per row of the slot with the same name and the ending _data. Some rows
// are built from m_site, m_plain and m_secret, so initTestCase() has to have filled these before
// the first such row is made.
class TestQmlUrlPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any server or manager. The managers below are built from the default TLS
        // configuration, and the rows for the allowed host only succeed if that configuration
        // accepts the test site's certificate.
        FakeSite::trustTestCaOnly();
        QVERIFY(m_site.start());
        QVERIFY(m_plain.start());
        // Both servers offer the same picture under the same path, so a refused plain HTTP row
        // cannot be mistaken for one that failed on a missing file. The rows count on these
        // answers outlasting clearRequests().
        m_site.serve("/bild.png", FakeResponse::ok(pngOf(QSize(6, 4), Qt::red), "image/png"));
        m_plain.serve("/bild.png", FakeResponse::ok(pngOf(QSize(6, 4), Qt::red), "image/png"));
        // A real picture, not arbitrary bytes: an Image that got hold of it could show it, so a
        // failed status comes from the refusal and not from unreadable data.
        m_secret = m_folder.filePath(QStringLiteral("secret.png"));
        QVERIFY(QImage(QSize(6, 4), QImage::Format_RGB32).save(m_secret));
    }

    // The tests compare total counts, such as 1 on the TLS site and 0 on the plain one. A request
    // left over from an earlier row would spoil them.
    void init()
    {
        m_site.clearRequests();
        m_plain.clearRequests();
    }

    void loads_data()
    {
        // The answer depends on the address and the type together. /tmp/bilder gives out a.png as
        // a picture but not Planted.qml as code, while /opt/qt/qml gives out Button.qml as code
        // but not a.png as a picture.
        QTest::addColumn<QString>("address");
        QTest::addColumn<DataType>("type");
        QTest::addColumn<bool>("allowed");

        // Pictures over the network: https on the label's hosts only.
        QTest::addRow("https, catalog host") << "https://quillfen.example/wp-content/a.jpg" << picture << true;
        QTest::addRow("https, catalog host, another port") << "https://quillfen.example:8443/a.jpg" << picture << true;
        QTest::addRow("https, www host") << "https://www.quillfen.example/a.jpg" << picture << true;
        QTest::addRow("https, downloads host on any port")
            << "https://downloads.quillfen.example/a.png" << picture << true;
        QTest::addRow("https, host in capitals") << "https://QUILLFEN.example/a.jpg" << picture << true;
        QTest::addRow("https, other host") << "https://example.org/a.jpg" << picture << false;
        // Ends with the same letters as the label's host but is another domain; a comparison by
        // suffix alone would let it pass.
        QTest::addRow("https, host ending in the label's") << "https://evilquillfen.example/a.jpg" << picture << false;
        // The reverse case: the address begins with the label's name, so comparing only the start
        // of the host would let it pass.
        QTest::addRow("https, label's host as a subdomain")
            << "https://quillfen.example.evil.org/a.jpg" << picture << false;
        QTest::addRow("https, loopback address") << "https://127.0.0.1/a.jpg" << picture << false;
        // The host after the @ is a listed one, so the user part alone makes the difference here.
        QTest::addRow("https with user information") << "https://user@quillfen.example/a.jpg" << picture << false;
        QTest::addRow("http, catalog host") << "http://quillfen.example/a.jpg" << picture << false;
        QTest::addRow("http, loopback") << "http://127.0.0.1:9/a.png" << picture << false;
        QTest::addRow("ftp, catalog host") << "ftp://quillfen.example/a.jpg" << picture << false;
        QTest::addRow("ws, catalog host") << "wss://quillfen.example/a" << picture << false;
        QTest::addRow("data URI") << "data:image/png;base64,iVBORw0KGgo=" << picture << false;
        QTest::addRow("relative address") << "bild.png" << picture << false;
        // An empty address names nothing to load and is let through unchanged. requests_data()
        // expects the opposite for the same address, as there is nothing to send.
        QTest::addRow("no address") << "" << picture << true;

        // Local pictures: none but the picture folder's.
        QTest::addRow("file, anywhere") << "file:///etc/hostname" << picture << false;
        QTest::addRow("file, home") << "file:///home/nutzer/geheim.png" << picture << false;
        QTest::addRow("file, picture folder") << "file:///tmp/bilder/a.png" << picture << true;
        // Resolved, this is /tmp/geheim.png, outside the folder. A prefix test on the unresolved
        // path would accept it.
        QTest::addRow("file, out of the picture folder with ..")
            << "file:///tmp/bilder/../geheim.png" << picture << false;
        // /tmp/bilder-2 starts with the characters of /tmp/bilder, so the match has to end at a
        // path separator.
        QTest::addRow("file, folder of a similar name") << "file:///tmp/bilder-2/a.png" << picture << false;
        QTest::addRow("file, the picture folder itself") << "file:///tmp/bilder" << picture << false;
        // The path equals that of the allowed row, but the address names a host, so it does not
        // mean the local folder.
        QTest::addRow("file on another machine") << "file://server/tmp/bilder/a.png" << picture << false;
        QTest::addRow("file, code folder: code is no picture")
            << "file:///opt/qt/qml/QtQuick/a.png" << picture << false;

        // The app's own forms.
        QTest::addRow("resource picture") << "qrc:/Quillfen/Screens/icons/folder.svg" << picture << true;
        QTest::addRow("asset picture") << "image://asset/assets/menu/musik.webp" << picture << true;
        QTest::addRow("other image provider") << "image://fremd/x.png" << picture << false;
        // What the guard hands out in place of a refused address must be refused too, should it be
        // asked about again.
        QTest::addRow("the refusal's own address") << refusedQmlUrl().toString() << picture << false;

        // Code: resources and the code folders only, never from the network.
        QTest::addRow("QML from resources") << "qrc:/Quillfen/Screens/MainMenu.qml" << qmlFile << true;
        QTest::addRow("qmldir from resources") << "qrc:/qt-project.org/imports/QtQuick/qmldir" << qmldir << true;
        QTest::addRow("qmldir of an import folder") << "file:///opt/qt/qml/QtQuick/qmldir" << qmldir << true;
        QTest::addRow("QML of an import folder") << "file:///opt/qt/qml/QtQuick/Controls/Button.qml" << qmlFile << true;
        QTest::addRow("script of an import folder") << "file:///opt/qt/qml/QtQuick/util.js" << script << true;
        // Two steps up from /opt/qt/qml is /opt, so this resolves to /opt/tmp/Planted.qml, which
        // lies in no code folder.
        QTest::addRow("QML out of an import folder with ..")
            << "file:///opt/qt/qml/../../tmp/Planted.qml" << qmlFile << false;
        QTest::addRow("QML from elsewhere") << "file:///tmp/Planted.qml" << qmlFile << false;
        QTest::addRow("QML from the picture folder") << "file:///tmp/bilder/Planted.qml" << qmlFile << false;
        // The web hosts count for pictures only: the same host over https is refused as soon as
        // the type is code.
        QTest::addRow("QML over https from the label") << "https://quillfen.example/Planted.qml" << qmlFile << false;
        QTest::addRow("script over https from the label") << "https://quillfen.example/x.js" << script << false;
        QTest::addRow("qmldir over http") << "http://127.0.0.1:9/qmldir" << qmldir << false;
        QTest::addRow("QML from an image provider") << "image://asset/Planted.qml" << qmlFile << false;
        QTest::addRow("QML as a data URI") << "data:text/plain,import%20QtQuick" << qmlFile << false;
    }

    void loads()
    {
        QFETCH(QString, address);
        QFETCH(DataType, type);
        QFETCH(bool, allowed);
        const QmlUrlPolicy policy = tablePolicy();
        QCOMPARE(policy.allowsLoad(QUrl(address), type), allowed);
        QmlUrlGuard guard(policy);
        QCOMPARE(guard.intercept(QUrl(address), type), allowed ? QUrl(address) : refusedQmlUrl());
    }

    void requests_data()
    {
        // allowsRequest() takes no type and answers for the network alone. The qrc: address and
        // the empty one, both allowed in loads_data(), are false here because neither is an https
        // request to a listed host.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("sent");
        QTest::addRow("https, catalog host") << "https://quillfen.example/a.jpg" << true;
        QTest::addRow("https, downloads host, another port") << "https://downloads.quillfen.example:1/a" << true;
        QTest::addRow("https, other host") << "https://example.org/a.jpg" << false;
        QTest::addRow("https with user information") << "https://u:p@quillfen.example/a.jpg" << false;
        QTest::addRow("http, catalog host") << "http://quillfen.example/a.jpg" << false;
        QTest::addRow("file") << "file:///etc/hostname" << false;
        QTest::addRow("resource") << "qrc:/Quillfen/Screens/MainMenu.qml" << false;
        QTest::addRow("data URI") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::addRow("nothing") << "" << false;
    }

    void requests()
    {
        QFETCH(QString, address);
        QFETCH(bool, sent);
        QCOMPARE(tablePolicy().allowsRequest(QUrl(address)), sent);
    }

    // The app's own policy: the hosts the catalog takes its addresses from, and no folder.
    void appPolicyIsTheLabelsHosts()
    {
        const QmlUrlPolicy policy = appQmlUrlPolicy();
        QCOMPARE(policy.webHosts, labelHosts());
        QCOMPARE(policy.imageProviders, QStringList { QStringLiteral("asset") });
        QVERIFY(policy.pictureFolders.isEmpty());
        QVERIFY(policy.codeFolders.isEmpty());
        // Equal lists do not show that the entries work as hosts, so each is put into an address
        // and asked about. An entry with a port still gives a valid address this way.
        for (const QString &host : labelHosts())
            QVERIFY(policy.allowsLoad(QUrl(QStringLiteral("https://") + host + QStringLiteral("/a.jpg")), picture));
    }

    void importFoldersAreLocalOnes()
    {
        // The engine gets one resource path and one folder on disk. The folder has to come back in
        // its cleaned form, and whatever else comes back has to be an absolute path, the form the
        // code folders of tablePolicy() have.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImportPath(m_folder.path());
        const QStringList folders = localImportFolders(engine);
        QVERIFY(folders.contains(QDir::cleanPath(m_folder.path())));
        for (const QString &folder : folders)
            QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
    }

    // The network access manager sends what the policy allows, and only that.
    void managerSendsOnlyAllowedRequests_data()
    {
        // The last two columns are the exact numbers of requests the two servers must have seen. A
        // refused row expects 0 on both, so a request that is sent and then reported as an error
        // still fails.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("tlsRequests");
        QTest::addColumn<int>("plainRequests");
        QTest::addRow("https, allowed host")
            << m_site.url(QStringLiteral("/bild.png")).toString() << int(QNetworkReply::NoError) << 1 << 0;
        // The server listens and would answer under this address too. That it sees 0 requests
        // shows that the host as written decides, not the machine it leads to.
        QTest::addRow("https, same server by another name")
            << QStringLiteral("https://127.0.0.1:%1/bild.png").arg(m_site.port())
            << int(QNetworkReply::ProtocolUnknownError) << 0 << 0;
        QTest::addRow("http, allowed host") << m_plain.url(QStringLiteral("/bild.png")).toString()
                                            << int(QNetworkReply::ProtocolUnknownError) << 0 << 0;
        QTest::addRow("file") << QUrl::fromLocalFile(m_secret).toString() << int(QNetworkReply::ProtocolUnknownError)
                              << 0 << 0;
    }

    void managerSendsOnlyAllowedRequests()
    {
        QFETCH(QString, address);
        QFETCH(int, error);
        QFETCH(int, tlsRequests);
        QFETCH(int, plainRequests);
        // Set up before the request, so that an early open is counted. isWatching() is checked
        // because a watch that did not start would also report 0 opens.
        FileOpenWatch secret(m_secret);
        QVERIFY(secret.isWatching());
        QmlNetworkAccessManager manager(loopbackPolicy(), QSslConfiguration::defaultConfiguration());
        // Declared after the manager and therefore destroyed before it. A reply that is a child of
        // its manager would otherwise be deleted twice.
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
        // The spy is attached once get() has returned, so a refused reply has to send finished()
        // later, from the event loop. Sent inside get(), the signal would be missed and the wait
        // would run out after five seconds.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(reply->error()), error);
        if (error == QNetworkReply::NoError)
            QCOMPARE(reply->readAll(), pngOf(QSize(6, 4), Qt::red));
        else
            QVERIFY(reply->readAll().isEmpty());
        QCOMPARE(m_site.requests().size(), tlsRequests);
        QCOMPARE(m_plain.requests().size(), plainRequests);
        QCOMPARE(secret.opens(), 0);
    }

    // The app's own factory makes guarded managers: the loopback site is no label host.
    void appFactoryRefusesOtherHosts()
    {
        AppNetworkAccessFactory factory;
        // Created without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(m_site.url(QStringLiteral("/bild.png")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // The same error as for the refused rows above. A failed connection or certificate check
        // would give another code, so this ties the failure to the policy.
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        QCOMPARE(m_site.requests().size(), 0);
    }

    void redirectsFollowThePolicy_data()
    {
        // The first request goes to the allowed site in each of these rows; only the place it is
        // sent on to differs.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::addRow("to an allowed address") << m_site.url(QStringLiteral("/bild.png")).toString() << true;
        QTest::addRow("to plain HTTP") << m_plain.url(QStringLiteral("/bild.png")).toString() << false;
        QTest::addRow("to another host") << QStringLiteral("https://127.0.0.1:%1/bild.png").arg(m_site.port()) << false;
        QTest::addRow("to a file") << QUrl::fromLocalFile(m_secret).toString() << false;
    }

    void redirectsFollowThePolicy()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        // Served anew for each row, because the target changes while the path /weiter stays the
        // same.
        m_site.serve("/weiter", redirectTo(target.toUtf8()));
        FileOpenWatch secret(m_secret);
        QmlNetworkAccessManager manager(loopbackPolicy(), QSslConfiguration::defaultConfiguration());
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(m_site.url(QStringLiteral("/weiter")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->error() == QNetworkReply::NoError, followed);
        // Counted by path, since /weiter is itself a request to this site. This also covers the
        // row with another host name, which leads to the same server.
        QCOMPARE(m_site.requestCount("/bild.png"), followed ? 1 : 0);
        QCOMPARE(m_plain.requests().size(), 0);
        QCOMPARE(secret.opens(), 0);
    }

    // End to end: a real Image of an engine prepared as the app's, with the loopback site
    // among the picture hosts.
    void imagesLoadOnlyWhatThePolicyAllows_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tlsRequests");
        QTest::addRow("https, allowed host") << m_site.url(QStringLiteral("/bild.png")).toString() << int(ready) << 1;
        QTest::addRow("https, same server by another name")
            << QStringLiteral("https://127.0.0.1:%1/bild.png").arg(m_site.port()) << int(failed) << 0;
        QTest::addRow("http") << m_plain.url(QStringLiteral("/bild.png")).toString() << int(failed) << 0;
        QTest::addRow("file") << QUrl::fromLocalFile(m_secret).toString() << int(failed) << 0;
        QTest::addRow("file through ..") << QStringLiteral("file://") + m_folder.path() + QStringLiteral("/../")
                + QDir(m_folder.path()).dirName() + QStringLiteral("/secret.png")
                                         << int(failed) << 0;
        // The one TLS request is the allowed first step. The refusal falls on the target, so the
        // plain server must still see nothing.
        QTest::addRow("redirect to http") << m_site.url(QStringLiteral("/nach-http")).toString() << int(failed) << 1;
        QTest::addRow("asset picture") << QStringLiteral("image://asset/assets/menu/musik.webp") << int(ready) << 0;
        QTest::addRow("resource picture")
            << QStringLiteral("qrc:/Quillfen/Screens/icons/folder.svg") << int(ready) << 0;
    }

    void imagesLoadOnlyWhatThePolicyAllows()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(int, tlsRequests);
        m_site.serve("/nach-http", redirectTo(m_plain.url(QStringLiteral("/bild.png")).toEncoded()));
        // Set before the scene exists, as the row with the asset picture expects its Image to
        // become ready.
        setAssetReader(testsupport::buildAssetReader());
        FileOpenWatch secret(m_secret);
        QVERIFY(secret.isWatching());
        QmlScene scene(QSize(200, 200), testsupport::appPolicyWithPicturesFrom(m_site.authority()));
        // Written as a literal as well as bound, since the engine sees the two differently.
        const QByteArray literal = "Image { objectName: \"literal\"; source: \"" + address.toUtf8() + "\" }";
        // The address goes into the QML text without escaping, so a row with a quotation mark or a
        // backslash would break the scene's source.
        QQuickItem *root = scene.loadText("import QtQuick\nColumn {\n    property url address\n"
                                          "    Image { objectName: \"bound\"; source: parent.address }\n    "
                + literal + "\n}\n",
            { { QStringLiteral("address"), QUrl(address) } });
        QVERIFY2(root, qPrintable(scene.errors()));
        for (const char *name : { "bound", "literal" }) {
            QQuickItem *image = scene.find(QString::fromLatin1(name));
            // Waits for the load to end either way. A status of null would end the wait as well,
            // but then fails the comparison, since the rows expect 1 or 3.
            QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != loading, 5000);
            QCOMPARE(image->property("status").toInt(), status);
        }
        // The two share one load of the picture.
        QVERIFY(m_site.requests().size() <= tlsRequests);
        // The check above sets the upper limit and this one the lower: with tlsRequests at 1
        // exactly one request must have come, with 0 none.
        QCOMPARE(m_site.requests().size() > 0, tlsRequests > 0);
        QCOMPARE(m_plain.requests().size(), 0);
        QCOMPARE(secret.opens(), 0);
    }

    // Rich text loads its pictures past the engine's interception, straight from the disk or
    // through the network access manager: the manager still sends nothing it should not.
    void richTextReachesNoNetworkBeyondThePolicy()
    {
        QmlScene scene(QSize(300, 100), testsupport::appPolicyWithPicturesFrom(m_site.authority()));
        // The text is a binding on `address`, so setting the property later builds new rich text
        // and makes the same item load a second picture.
        QQuickItem *root = scene.loadText(R"(
import QtQuick
Text { property string address; textFormat: Text.RichText; text: '<img src="' + address + '" width="6" height="4">' }
)",
            { { QStringLiteral("address"), m_plain.url(QStringLiteral("/bild.png")) } });
        QVERIFY2(root, qPrintable(scene.errors()));
        // A picture the manager allows arrives, so the next one would have too.
        root->setProperty("address", m_site.url(QStringLiteral("/bild.png")));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount("/bild.png"), 1, 5000);
        QCOMPARE(m_plain.requests().size(), 0);
    }

    // Code loads from the resources and the import folders, not from a folder of its own.
    void qmlFromElsewhereIsNotLoaded()
    {
        const QString planted = m_folder.filePath(QStringLiteral("Planted.qml"));
        QFile file(planted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { objectName: \"planted\" }\n");
        file.close();
        // Starts after the file has been written and closed, so the test's own open is not
        // counted.
        FileOpenWatch opened(planted);
        QmlScene scene(QSize(100, 100));
        // Two Loaders share one scene. The resource one becoming ready shows that loading works
        // here at all, so the error of the other comes from its address.
        QQuickItem *root = scene.loadText(R"(
import QtQuick
Item {
    property url target
    property url resource: "qrc:/Quillfen/Toolkit/FocusRing.qml"
    Loader { objectName: "planted"; source: parent.target }
    Loader { objectName: "resource"; source: parent.resource }
}
)",
            { { QStringLiteral("target"), QUrl::fromLocalFile(planted) } });
        QVERIFY2(root, qPrintable(scene.errors()));
        QQuickItem *resource = scene.find(QStringLiteral("resource"));
        QTRY_COMPARE(resource->property("status").toInt(), 1 /* Loader.Ready */);
        QQuickItem *loader = scene.find(QStringLiteral("planted"));
        QTRY_COMPARE(loader->property("status").toInt(), 3 /* Loader.Error */);
        QCOMPARE(loader->property("item").value<QObject *>(), nullptr);
        QCOMPARE(opened.opens(), 0);
    }

private:
    std::shared_ptr<const QmlUrlPolicy> loopbackPolicy() const
    {
        QmlUrlPolicy policy;
        policy.webHosts = { m_site.authority() };
        return std::make_shared<const QmlUrlPolicy>(policy);
    }

    FakeSite m_site { FakeSite::Transport::tls };
    // The counterpart that no policy in these tests lists. Outside the rows that expect otherwise
    // it would answer, so its count of 0 has meaning.
    FakeSite m_plain;
    // Holds secret.png and Planted.qml and is deleted with them when the test object goes.
    QTemporaryDir m_folder;
    QString m_secret;
};

// The class carries Q_OBJECT in a .cpp file, so the moc output has to be included after it, on the
// next line.
QTEST_MAIN(TestQmlUrlPolicy)
#include "tst_qml_url_policy.moc"
