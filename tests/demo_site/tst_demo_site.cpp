#include "build_settings.h"
#include "catalog_index.h"
#include "catalog_parser.h"
#include "demo_content.h"
#include "demo_server.h"
#include "fake_site.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslKey>
#include <QTest>

#include <algorithm>

namespace {

// The content on this build's catalog host, so that the app's URL rule accepts it.
const DemoContent &content()
{
    // Built once, on the first call, and kept until the program ends, so references into it, such
    // as the one mp3() returns, stay valid in each test. The version given here reappears in the
    // archive names that everyLinkedFileIsServed expects.
    static const DemoContent built = buildDemoContent(QStringLiteral("https://") + BuildSettings::catalogHost(),
                                                      QStringLiteral(DEMO_AUDIO), QStringLiteral("1.1.0"));
    return built;
}

// Builds a GET request as the server would see it after parsing. The target is cut at its first
// question mark: "/wp-json/wp/v2/posts?per_page=5&page=3" becomes the path "/wp-json/wp/v2/posts"
// and a query of two items. Without a question mark the whole target is the path and the query
// stays empty.
DemoRequest request(const QByteArray &target, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    DemoRequest made;
    made.method = "GET";
    const qsizetype question = target.indexOf('?');
    made.path = question < 0 ? target : target.left(question);
    if (question >= 0)
        made.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    made.headers = std::move(headers);
    return made;
}

// Header names are compared without regard to case, as HTTP demands, and the first match wins. A
// missing header gives an empty value, which is what the error rows of the tables expect for the
// page count.
QByteArray header(const DemoResponse &response, const QByteArray &name)
{
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// An error answer is a JSON object, not an array, and gives an empty list here. Tests that loop
// over the result therefore also check that it holds something, or compare its size.
QJsonArray items(const DemoResponse &response)
{
    return QJsonDocument::fromJson(response.body).array();
}

// What the app's client asks for, all items on one page.
const QByteArray categoriesQuery = "/wp-json/wp/v2/categories?_fields=id%2Cparent%2Cslug%2Cname&per_page=100&page=1";

// The filter is a comma-separated list of ids and is percent-encoded for the query: "12,14"
// travels as "12%2C14". One page of 100 is requested, so the posts have to fit on it for a parser
// test to see them all.
QByteArray postsQuery(const QString &categoryFilter)
{
    return "/wp-json/wp/v2/posts?categories=" + QUrl::toPercentEncoding(categoryFilter)
           + "&_embed=wp%3Afeaturedmedia&_fields=slug%2Ctitle%2Cexcerpt%2Ccontent%2Clink%2Ccategories%2C_links%2C_embedded"
             "&orderby=date&order=desc&per_page=100&page=1";
}

// Finds a story by its slug within one section. Null means that the section does not have it,
// which the tests use both to require a story and to prove its absence.
CatalogStoryRef story(const Catalog &catalog, CatalogSection section, const QString &slug)
{
    for (const CatalogStoryRef &candidate : catalog.stories(section)) {
        if (candidate->slug == slug)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestDemoSite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectionsPageAsWordPressDoes_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("totalPages");
        QTest::addColumn<QString>("errorCode");

        // The expected numbers follow the content, but the rows need it to hold 11 to 15 posts:
        // page 3 of five posts each must exist and be the last one.
        const int posts = int(content().posts.size());
        const int categories = int(content().categories.size());
        // Adding 9 before dividing by 10 rounds up. With 13 posts, (13 + 9) / 10 gives 2 pages; in
        // the next row (13 + 4) / 5 gives 3 pages, the last with 13 - 10 = 3 posts.
        QTest::addRow("ten posts by default") << QByteArray("/wp-json/wp/v2/posts") << 200 << 10
                                              << QByteArray::number((posts + 9) / 10) << QString();
        QTest::addRow("last page holds the rest") << QByteArray("/wp-json/wp/v2/posts?per_page=5&page=3") << 200
                                                  << posts - 10 << QByteArray::number((posts + 4) / 5) << QString();
        QTest::addRow("all categories on one page") << QByteArray("/wp-json/wp/v2/categories?per_page=100") << 200
                                                    << categories << QByteArray("1") << QString();
        // An asked-for page that does not exist is an error, not an empty list. A client can thus
        // tell the end of a collection from a collection without items.
        QTest::addRow("past the last page") << QByteArray("/wp-json/wp/v2/posts?per_page=100&page=2") << 400 << 0
                                            << QByteArray() << QStringLiteral("rest_post_invalid_page_number");
        // 100 is the largest page size allowed, so 101 is the nearest value that must be refused.
        QTest::addRow("more than 100 a page") << QByteArray("/wp-json/wp/v2/posts?per_page=101") << 400 << 0
                                              << QByteArray() << QStringLiteral("rest_invalid_param");
        // Pages count from 1, which makes 0 an invalid parameter rather than a page past the end,
        // with a different error code.
        QTest::addRow("page 0") << QByteArray("/wp-json/wp/v2/categories?page=0") << 400 << 0 << QByteArray()
                                << QStringLiteral("rest_invalid_param");
        QTest::addRow("unknown route") << QByteArray("/wp-json/wp/v2/comments") << 404 << 0 << QByteArray()
                                       << QStringLiteral("rest_no_route");
    }

    void collectionsPageAsWordPressDoes()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(QByteArray, totalPages);
        QFETCH(QString, errorCode);

        const DemoResponse response = answerDemoRequest(content(), request(target));
        QCOMPARE(response.status, status);
        QCOMPARE(header(response, "x-wp-totalpages"), totalPages);
        const QJsonDocument body = QJsonDocument::fromJson(response.body);
        // An empty error code marks a row that should succeed, where the body is an array.
        // Otherwise the body is an object whose "code" names the error and whose "data" repeats
        // the HTTP status.
        if (errorCode.isEmpty()) {
            QCOMPARE(body.array().size(), count);
        } else {
            QCOMPARE(body.object().value(QStringLiteral("code")).toString(), errorCode);
            QCOMPARE(body.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toInt(), status);
        }
    }

    void postsComeNewestFirst()
    {
        const QJsonArray newest = items(answerDemoRequest(content(), request("/wp-json/wp/v2/posts?per_page=100")));
        QStringList dates;
        for (const QJsonValue &post : newest)
            dates.append(post[QStringLiteral("date")].toString());
        // More than ten shows that per_page was obeyed, since ten is the default, and gives the
        // order check something to work on.
        QVERIFY(dates.size() > 10);
        // Walking backwards, the dates must rise, so forwards they fall; equal dates are allowed.
        // They are compared as text, which agrees with time order for dates written year first at
        // fixed width.
        QVERIFY(std::is_sorted(dates.crbegin(), dates.crend()));
        const QJsonArray oldest
            = items(answerDemoRequest(content(), request("/wp-json/wp/v2/posts?per_page=100&order=asc")));
        // Turning the order round must bring the last post to the front. The two are compared as
        // whole JSON objects, not just by date.
        QCOMPARE(oldest.first(), newest.last());
    }

    void fieldsAndEmbeddingAreHonoured()
    {
        const QJsonArray plain = items(answerDemoRequest(content(), request("/wp-json/wp/v2/posts?_fields=slug,title.rendered")));
        for (const QJsonValue &post : plain) {
            // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever
            // the order in the request. An exact match also proves that unrequested fields are
            // left out.
            QCOMPARE(post.toObject().keys(), (QStringList{QStringLiteral("slug"), QStringLiteral("title")}));
            QCOMPARE(post[QStringLiteral("title")].toObject().keys(), QStringList{QStringLiteral("rendered")});
        }
        const QJsonArray embedded = items(answerDemoRequest(
            content(), request("/wp-json/wp/v2/posts?_embed=wp%3Afeaturedmedia&_fields=slug,_embedded&per_page=100")));
        int withPicture = 0;
        for (const QJsonValue &post : embedded) {
            // Indexing into a missing value gives undefined instead of failing, so a post without
            // a picture passes through this chain and is simply not counted.
            const QJsonValue media = post[QStringLiteral("_embedded")][QStringLiteral("wp:featuredmedia")][0];
            if (media.isObject()) {
                ++withPicture;
                QVERIFY(media[QStringLiteral("source_url")].toString().endsWith(QStringLiteral(".png")));
            }
        }
        // Both kinds must occur, posts with a picture and posts without, or one of the two cases
        // would go untested.
        QVERIFY(withPicture > 0);
        QVERIFY(withPicture < embedded.size());
        // Naming _embedded among the fields is not enough: without the _embed parameter no post
        // may carry it.
        const QJsonArray unembedded
            = items(answerDemoRequest(content(), request("/wp-json/wp/v2/posts?_fields=slug,_embedded&per_page=100")));
        QVERIFY(std::none_of(unembedded.begin(), unembedded.end(),
                             [](const QJsonValue &post) { return post.toObject().contains(QStringLiteral("_embedded")); }));
    }

    void categoryFilterKeepsPostsOfTheGivenCategories()
    {
        // The ids are alternatives. A post qualifies with 12 or with 14 and need not have both.
        const QJsonArray youth = items(answerDemoRequest(content(), request("/wp-json/wp/v2/posts?categories=12%2C14")));
        QVERIFY(!youth.isEmpty());
        for (const QJsonValue &post : youth) {
            const QJsonArray categories = post[QStringLiteral("categories")].toArray();
            QVERIFY(categories.contains(12) || categories.contains(14));
        }
    }

    void filesAnswerRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("length");

        // The expected ranges are worked out from the real file size, and the file must be longer
        // than 1000 bytes for the offset row to make sense.
        const qint64 size = mp3().bytes.size();
        QTest::addRow("whole file") << QByteArray() << 200 << QByteArray() << qint64(0) << size;
        // Both ends of a byte range are inclusive, so the last position is size - 1. For a file of
        // 5000 bytes the header would read "bytes 1000-4999/5000" with 4000 bytes in the body.
        QTest::addRow("from an offset") << QByteArray("bytes=1000-") << 206
                                        << "bytes 1000-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size)
                                        << qint64(1000) << size - 1000;
        // Positions 10 to 19 are ten bytes, not nine, because the end is included.
        QTest::addRow("closed range") << QByteArray("bytes=10-19") << 206 << "bytes 10-19/" + QByteArray::number(size)
                                      << qint64(10) << qint64(10);
        // A range without a start counts from the end: for 5000 bytes, "-100" means 4900 to 4999.
        QTest::addRow("last bytes") << QByteArray("bytes=-100") << 206
                                    << "bytes " + QByteArray::number(size - 100) + '-' + QByteArray::number(size - 1) + '/'
                                           + QByteArray::number(size)
                                    << size - 100 << qint64(100);
        // The size itself is the first position that does not exist. The refusal names the full
        // size after a star and has no body, hence a length of 0.
        QTest::addRow("beyond the end") << "bytes=" + QByteArray::number(size) + '-' << 416
                                        << "bytes */" + QByteArray::number(size) << qint64(0) << qint64(0);
    }

    void filesAnswerRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, first);
        QFETCH(qint64, length);

        QList<std::pair<QByteArray, QByteArray>> headers;
        // No header at all is sent for the empty range, which is the request for a whole file.
        if (!range.isEmpty())
            headers.append({QByteArray("range"), range});
        const DemoResponse response = answerDemoRequest(content(), request(mp3Path(), headers));
        QCOMPARE(response.status, status);
        QCOMPARE(header(response, "content-range"), contentRange);
        // Offered on each answer in the table, including the refusal, so a client learns in any
        // case that ranges are possible.
        QCOMPARE(header(response, "accept-ranges"), QByteArray("bytes"));
        QCOMPARE(response.body, mp3().bytes.mid(first, length));
        // Compressing the body would make its length disagree with the range the header states.
        QVERIFY(!response.compressible);
    }

    void answersTravelCompressedOverTls()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(testsupportFile("server.pem")));
        tls.setPrivateKey(QSslKey(testsupportFile("server.key"), QSsl::Rsa));
        DemoServer server(content(), tls);
        // Port 0 lets the system choose a free port. The address below therefore can be put
        // together only after listen() has succeeded.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Comes before the client's request is made, because the connection to localhost succeeds
        // only if the client accepts the test certificate.
        FakeSite::trustTestCaOnly();

        QNetworkAccessManager manager;
        QNetworkRequest get(QUrl(QStringLiteral("https://localhost:%1/wp-json/wp/v2/posts?per_page=3").arg(server.port())));
        QNetworkReply *reply = manager.get(get);
        // Creating the spy after get() misses nothing: the reply finishes from the event loop,
        // which does not run until wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10'000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // The client asks for gzip by itself and unpacks the body, so the header shows how the
        // answer travelled while readAll() already returns plain JSON.
        QCOMPARE(reply->rawHeader("content-encoding"), QByteArray("gzip"));
        // Counts the whole collection, not the three posts of this page.
        QCOMPARE(reply->rawHeader("x-wp-total"), QByteArray::number(content().posts.size()));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).array().size(), 3);
        reply->deleteLater();
    }

    void theAppReadsEverySectionOfTheDemoCatalog()
    {
        // Follows the order a catalog has to be read in: the categories give the ids of each
        // section, the ids form the filter for the posts, and the posts are then sorted into
        // sections with the same index.
        const CatalogIndex index = catalogIndex(items(answerDemoRequest(content(), request(categoriesQuery))));
        QStringList filter;
        for (CatalogSection section : allCatalogSections) {
            for (qint64 id : index.section(section).ids()) {
                // An id that belongs to more than one section is asked for once.
                if (!filter.contains(QString::number(id)))
                    filter.append(QString::number(id));
            }
        }
        const Catalog catalog
            = parseCatalog(index, items(answerDemoRequest(content(), request(postsQuery(filter.join(u','))))));
        for (CatalogSection section : allCatalogSections)
            QVERIFY2(catalog.stories(section).size() >= 3, qPrintable(QString::number(int(section))));

        const CatalogStoryRef album = story(catalog, CatalogSection::music, QStringLiteral("nachtzug-nach-norden"));
        QVERIFY(album);
        QCOMPARE(album->audio.size(), 1);
        // 24 seconds in three tracks. The second track, at index 1, starts at 8,000 milliseconds.
        QCOMPARE(album->audio[0].durationMs, std::optional<qint64>(24'000));
        QCOMPARE(album->audio[0].tracks.size(), 3);
        QCOMPARE(album->audio[0].tracks[1].startMs, 8'000);
        // The album lies on one category path of two steps, and the second step is the narrower
        // category.
        QCOMPARE(album->musicPaths.size(), 1);
        QCOMPARE(album->musicPaths[0].size(), 2);
        QCOMPARE(album->musicPaths[0][1].name, QStringLiteral("Elektronisch"));

        // The cover of this album comes only from its block.
        const CatalogStoryRef folk = story(catalog, CatalogSection::music, QStringLiteral("lichter-am-fluss"));
        QVERIFY(folk && folk->image);
        QCOMPARE(folk->musicPaths[0][1].name, QStringLiteral("Akustik & Folk"));

        const CatalogStoryRef relativeLink = story(catalog, CatalogSection::music, QStringLiteral("freie-musik-fuer-videos"));
        QVERIFY(relativeLink);
        QCOMPARE(relativeLink->audio.size(), 1);
        QVERIFY(!relativeLink->image);

        // The youth stories cover three combinations: a book with audio, a book alone, and an
        // article with neither.
        const CatalogStoryRef withAudio = story(catalog, CatalogSection::youth, QStringLiteral("der-leuchtturm-von-hallig-nord"));
        QVERIFY(withAudio && withAudio->epub);
        QCOMPARE(withAudio->audio.size(), 1);
        QCOMPARE(withAudio->youthPaths.size(), 1);
        const CatalogStoryRef withoutAudio = story(catalog, CatalogSection::youth, QStringLiteral("die-stadt-unter-dem-eis"));
        QVERIFY(withoutAudio && withoutAudio->epub);
        QVERIFY(withoutAudio->audio.isEmpty());
        QCOMPARE(withoutAudio->youthPaths[0].size(), 2);
        const CatalogStoryRef articleOnly = story(catalog, CatalogSection::youth, QStringLiteral("das-raetsel-der-roten-tuer"));
        QVERIFY(articleOnly && !articleOnly->epub && articleOnly->audio.isEmpty() && !articleOnly->image);

        QVERIFY(story(catalog, CatalogSection::literature, QStringLiteral("leseprobe-das-gruene-zimmer"))->epub);
        QCOMPARE(story(catalog, CatalogSection::audio, QStringLiteral("stimmen-im-nebel"))->audio[0].title,
                 std::optional<QString>(QStringLiteral("Stimmen im Nebel – ganzes Hörbuch")));
        // Audio blocks of the block editor are titled by their captions.
        const CatalogStoryRef captioned = story(catalog, CatalogSection::audio, QStringLiteral("der-alte-kapitaen"));
        QVERIFY(captioned);
        QCOMPARE(captioned->audio.size(), 2);
        QCOMPARE(captioned->audio[0].title, std::optional<QString>(QStringLiteral("Teil 1: Am Hafen")));
        QCOMPARE(captioned->audio[1].title, std::optional<QString>(QStringLiteral("Teil 2: Der Sturm")));
        // This post must not surface in any section. Whether the filter or the parser drops it
        // makes no difference here.
        for (CatalogSection section : allCatalogSections)
            QVERIFY(!story(catalog, section, QStringLiteral("wir-sind-umgezogen")));
    }

    void everyLinkedFileIsServed()
    {
        for (const DemoPost &post : content().posts) {
            const QString html = post.post[QStringLiteral("content")][QStringLiteral("rendered")].toString();
            static const QRegularExpression address(QStringLiteral("(?:href|src|data-qf-cover)=\"([^\"]+)\""));
            for (const QRegularExpressionMatch &match : address.globalMatch(html)) {
                const QByteArray path = QUrl(match.captured(1)).path().toUtf8();
                QVERIFY2(content().files.contains(path), path.constData());
            }
        }
        // An unknown manifest or one that is not JSON gives an empty name, so it fails the
        // comparisons below instead of stopping the program.
        const auto download = [](const QByteArray &manifest) {
            return QJsonDocument::fromJson(content().files.value(manifest).bytes)[QLatin1String("download")].toString();
        };
        QCOMPARE(download("/app/windows/latest.json"), QStringLiteral("QUILLFEN-1.1.0-win.zip"));
        QCOMPARE(download("/app/linux/latest.json"), QStringLiteral("QUILLFEN-1.1.0-linux-x86_64.tar.gz"));
    }

private:
    static QByteArray mp3Path() { return "/wp-content/uploads/2026/11/nachtzug-nach-norden.mp3"; }
    // Refers into the shared content without a copy. The path has to be among the files, since the
    // iterator is dereferenced directly.
    static const DemoFile &mp3() { return *content().files.constFind(mp3Path()); }
    // A file that cannot be opened gives empty bytes, and the TLS test then fails for lack of a
    // usable certificate or key.
    static QByteArray testsupportFile(const char *name)
    {
        QFile file(QStringLiteral(QUILLFEN_TEST_CERT_DIR "/") + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in this .cpp file:
// its generated code has to be compiled along with it.
QTEST_MAIN(TestDemoSite)
#include "tst_demo_site.moc"
