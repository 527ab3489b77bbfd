/*
 * Builds the content of a small made-up WordPress site in memory: categories, posts with their
 * media entries, article pages, uploads and update manifests. Pictures are painted, books are
 * assembled from short chapter texts, and audio is read from a folder on disk. A finished file
 * goes to SiteWriter first, which returns its address, and that address is then written into the
 * post that uses it. The posts differ in how they carry audio, books and covers, and so give a
 * reader of the site many forms to cope with. The collected content is handed over once, at the
 * end.
 */
#include "demo_content.h"

#include "epub_fixture.h"

#include <QBuffer>
#include <QColor>
#include <QJsonDocument>
#include <QUrl>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>
#include <QStringList>

#include <stdexcept>

namespace {

// A picture of the label's style: a dark gradient in the story's colour, a few circles, and
// the title set in large type.
QByteArray picture(const QString &title, int hue, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 150, 120));
    // The modulo keeps the second hue on the colour wheel: 350 becomes 30, not 390.
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 40));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    // Circles run from upper left to lower right and shrink. At 800 by 800 the first has radius
    // 266 around (100, 171), the last radius 114 around (700, 628). Their low alpha lets overlaps
    // show.
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(QColor::fromHsv((hue + 20 * i) % 360, 90, 230, 60));
        const int radius = size.width() / (3 + i);
        painter.drawEllipse(QPoint(size.width() * (2 + 3 * i) / 16, size.height() * (3 + 2 * i) / 14), radius, radius);
    }
    QFont font;
    // The type grows with the picture: 72 pixels on an 800-pixel cover, 27 on a 300-pixel book
    // illustration.
    font.setPixelSize(size.height() / 11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(245, 245, 240));
    // The title sits in the middle band, which survives a square picture cut to 16:9 as well.
    const int band = size.height() * 9 / 16;
    // At 800 by 800 the box starts at (66, 175) and measures 666 by 450; a long title wraps inside
    // it.
    painter.drawText(QRect(size.width() / 12, (size.height() - band) / 2, size.width() * 10 / 12, band),
                     Qt::AlignCenter | Qt::TextWordWrap, title);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Takes the name without its extension. A missing file throws and so ends the whole build, instead
// of leaving a post whose audio address leads nowhere.
QByteArray readAudio(const QString &folder, const QString &name)
{
    QFile file(folder + u'/' + name + QStringLiteral(".mp3"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo audio file missing: " + file.fileName().toStdString());
    return file.readAll();
}

// WordPress delivers title, content and similar fields as an object with a "rendered" member, not
// as a bare string.
QJsonObject rendered(const QString &html)
{
    return QJsonObject{{QStringLiteral("rendered"), html}};
}

// A book in the label's layout: chapters with a heading, paragraphs and one picture each.
struct BookChapter
{
    QString title;
    QStringList paragraphs;
};

// Turns chapter texts into the bytes of one EPUB. The chapter index gives each id: the first
// chapter is "ch1" with its picture at "Images/ch1.png" and the resource id "ch1-bild". A version
// starting with 3 clears the NCX id; any other value keeps the fixture's default.
QByteArray book(const QString &title, const QString &version, int hue, const QList<BookChapter> &chapters)
{
    testsupport::EpubFixture fixture;
    fixture.version = version;
    fixture.title = title;
    fixture.author = QStringLiteral("Erika Beispiel");
    // EPUB 2 finds its chapters through the NCX, EPUB 3 through its navigation document.
    if (version.startsWith(u'3'))
        fixture.ncxId.clear();
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QString id = QStringLiteral("ch%1").arg(i + 1);
        const QString pictureHref = QStringLiteral("Images/%1.png").arg(id);
        // Titles and paragraphs are plain text, so markup characters are escaped here and the
        // chapter lists can be written without entities.
        QString body = QStringLiteral("<h1>%1</h1>").arg(chapters[i].title.toHtmlEscaped());
        for (qsizetype p = 0; p < chapters[i].paragraphs.size(); ++p) {
            body += QStringLiteral("<p>%1</p>").arg(chapters[i].paragraphs[p].toHtmlEscaped());
            // The picture follows the first paragraph, so a chapter without paragraphs would show
            // none although its file is still added. Both values go into one arg call, so a "%2"
            // inside the first is not replaced again.
            if (p == 0)
                body += QStringLiteral("<p><img src=\"../%1\" alt=\"Illustration: %2\"/></p>")
                            .arg(pictureHref, chapters[i].title.toHtmlEscaped());
        }
        fixture.chapter(id, body);
        // Registered without the "../" of the image tag, because the page refers to it from one
        // folder down. Each chapter shifts the hue by 25: a book at 200 gets 200, 225 and 250.
        fixture.resource(id + QStringLiteral("-bild"), pictureHref, QStringLiteral("image/png"),
                         picture(chapters[i].title, (hue + 25 * int(i)) % 360, QSize(480, 300)));
    }
    return fixture.build();
}

// Four chapters of three paragraphs each, as plain text: book adds the headings, paragraph tags
// and pictures. The inner quotes are typographic ones, which need no escaping in C++ and pass
// through toHtmlEscaped unchanged.
QList<BookChapter> lighthouseChapters()
{
    return {
        {QStringLiteral("Ankunft auf der Hallig"),
         {QStringLiteral("Als Mia zum ersten Mal auf die Hallig kam, regnete es so sehr, dass sie das Meer nicht vom "
                         "Himmel unterscheiden konnte."),
          QStringLiteral("Ihr Onkel Jasper wartete am Anleger mit einer Laterne, obwohl es erst vier Uhr am "
                         "Nachmittag war. „Hier wird es früh dunkel“, sagte er und nahm ihr den Rucksack ab."),
          QStringLiteral("Der Leuchtturm stand am nördlichen Ende der Insel, weiß und rot gestreift, und seine "
                         "Lampe drehte sich schon.")}},
        {QStringLiteral("Das Logbuch"),
         {QStringLiteral("Im obersten Zimmer des Turms fand Mia ein Logbuch mit einem Einband aus grünem Leinen."),
          QStringLiteral("Die letzte Eintragung war vierzig Jahre alt: „Licht brennt. Drei Schiffe gesichtet. Eines "
                         "davon ohne Namen.“"),
          QStringLiteral("Mia las den Satz dreimal. Ein Schiff ohne Namen, dachte sie, das gibt es doch gar nicht.")}},
        {QStringLiteral("Sturmflut"),
         {QStringLiteral("In der dritten Nacht kam die Sturmflut. Das Wasser stieg über die Wiesen bis an die Warft."),
          QStringLiteral("Jasper und Mia saßen oben im Turm und zählten die Sekunden zwischen den Blitzen."),
          QStringLiteral("Da sah sie es: ein dunkles Schiff, ganz ohne Lichter, das draußen vor der Sandbank "
                         "lag.")}},
        {QStringLiteral("Das Schiff ohne Namen"),
         {QStringLiteral("Am Morgen war das Schiff verschwunden, aber am Strand lag eine kleine Holzkiste."),
          QStringLiteral("Darin lag ein zweites Logbuch, und die erste Seite trug Mias Namen."),
          QStringLiteral("„Manche Geschichten warten lange auf ihre Leserin“, sagte Jasper und lächelte.")}},
    };
}

// Three chapters of two paragraphs each, used for the one book built as EPUB 2.
QList<BookChapter> iceCityChapters()
{
    return {
        {QStringLiteral("Unter dem See"),
         {QStringLiteral("Jeden Winter fror der Silbersee so fest zu, dass die Kinder von Tannhain bis zur Insel "
                         "laufen konnten."),
          QStringLiteral("In diesem Winter aber sah Ben unter dem Eis Lichter, die sich bewegten wie Straßenlaternen "
                         "im Wind.")}},
        {QStringLiteral("Die Treppe aus Glas"),
         {QStringLiteral("Hinter dem Bootshaus fand Ben eine Treppe, die in das Eis hineinführte, Stufe um Stufe, "
                         "klar wie Glas."),
          QStringLiteral("Unten war es warm. Häuser mit runden Fenstern standen an einer Straße aus Muschelkalk.")}},
        {QStringLiteral("Die Bürgermeisterin"),
         {QStringLiteral("Die Bürgermeisterin der Stadt unter dem Eis trug einen Mantel aus Fischschuppen und "
                         "sprach sehr leise."),
          QStringLiteral("„Wenn das Eis im Frühling bricht, müssen wir gehen“, sagte sie. „Es sei denn, jemand von "
                         "oben hilft uns.“")}},
    };
}

// Two chapters, matching the excerpt of the reading sample's post, which promises the first two; a
// change here needs one there.
QList<BookChapter> greenRoomChapters()
{
    return {
        {QStringLiteral("Das grüne Zimmer"),
         {QStringLiteral("Das Haus meiner Großmutter hatte elf Zimmer, aber nur eines davon war grün."),
          QStringLiteral("Es lag am Ende des Flurs, hinter einer Tür, die immer ein wenig offen stand.")}},
        {QStringLiteral("Briefe"),
         {QStringLiteral("In der Kommode fand ich Briefe, die nie abgeschickt worden waren."),
          QStringLiteral("Sie waren alle an dieselbe Person gerichtet, und keiner trug eine Unterschrift.")}},
    };
}

// Gathers categories, posts and served files in one DemoContent. The upload methods store a file
// and return its absolute address, so an upload comes before the post that mentions it. Nothing
// checks that a category id used by a post exists or that a parent was added.
class SiteWriter
{
public:
    // The origin must not end in a slash, since each path appended to it begins with one.
    SiteWriter(QString origin, QString audioFolder)
        : m_origin(std::move(origin))
        , m_audioFolder(std::move(audioFolder))
    {
    }

    // A parent of 0 marks a root. The name is HTML as WordPress sends it, so an ampersand must
    // come in already escaped. The count stays 0 however many posts use the category.
    void category(int id, int parent, const QString &slug, const QString &name)
    {
        m_content.categories.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("count"), 0},
            {QStringLiteral("description"), QString()},
            {QStringLiteral("link"), m_origin + QStringLiteral("/category/") + slug + u'/'},
            {QStringLiteral("name"), name},
            {QStringLiteral("slug"), slug},
            {QStringLiteral("taxonomy"), QStringLiteral("category")},
            {QStringLiteral("parent"), parent},
            {QStringLiteral("meta"), QJsonArray()},
        });
    }

    // An upload's address; the file is served from there.
    QString upload(const QString &month, const QString &name, DemoFile file)
    {
        // The file is keyed by its path alone, while the caller gets origin plus path. Month
        // "2026/11" and name "a.mp3" give "/wp-content/uploads/2026/11/a.mp3". Two files with the
        // same month and name would share one key.
        const QString path = QStringLiteral("/wp-content/uploads/") + month + u'/' + name;
        m_content.files.insert(path.toUtf8(), std::move(file));
        return m_origin + path;
    }

    QString audio(const QString &month, const QString &name)
    {
        return upload(month, name + QStringLiteral(".mp3"), {readAudio(m_audioFolder, name), "audio/mpeg"});
    }

    QString epub(const QString &month, const QString &name, QByteArray bytes)
    {
        return upload(month, name + QStringLiteral(".epub"), {std::move(bytes), "application/epub+zip"});
    }

    QString cover(const QString &month, const QString &slug, const QString &title, int hue)
    {
        // The 800 by 800 size is repeated as fixed numbers in the media entry that post writes;
        // the two have to change together.
        return upload(month, slug + QStringLiteral("-cover.png"), {picture(title, hue, QSize(800, 800)), "image/png"});
    }

    // Input for one post. Title, excerpt and content are inserted as HTML without escaping, so the
    // caller has to supply valid markup. The categories are ids that were given to category.
    struct Post
    {
        QString slug;
        QString date; // local time as WordPress writes it
        QString title;
        QString excerpt;
        QString content;
        QList<int> categories;
        QString featured;    // the featured picture's address; empty: none
        QString featuredAlt; // its alternative text
    };

    // Writes one post in up to three forms: the JSON of the posts endpoint, the JSON of its
    // featured picture if there is one, and an HTML page at the post's own address. The id and
    // link worked out first tie them together.
    void post(const Post &post)
    {
        // Ids follow the order of the calls, not the dates: the first post gets 100, the next 101.
        // Inserting a post in the middle shifts the ids after it.
        const int id = 100 + int(m_content.posts.size());
        // The first seven characters of the date give the folder: "2026-11" turns into "2026/11",
        // and the slug follows between slashes.
        const QString link = m_origin + u'/' + post.date.left(7).replace(u'-', u'/') + u'/' + post.slug + u'/';
        const QString self = m_origin + QStringLiteral("/wp-json/wp/v2/posts/%1").arg(id);
        QJsonArray categories;
        for (int category : post.categories)
            categories.append(category);
        QJsonObject links{
            {QStringLiteral("self"), QJsonArray{QJsonObject{{QStringLiteral("href"), self}}}},
            {QStringLiteral("collection"),
             QJsonArray{QJsonObject{{QStringLiteral("href"), m_origin + QStringLiteral("/wp-json/wp/v2/posts")}}}},
        };
        DemoPost demo;
        // Zero is WordPress's value for no featured picture. Otherwise post 100 gets media 600,
        // and the two ranges stay apart for the first 500 posts.
        const int mediaId = post.featured.isEmpty() ? 0 : 500 + id;
        if (mediaId) {
            const QString mediaHref = m_origin + QStringLiteral("/wp-json/wp/v2/media/%1").arg(mediaId);
            // Marked embeddable, so a client that asks for embedded data knows it can get the
            // picture's entry along with the post.
            links.insert(QStringLiteral("wp:featuredmedia"),
                         QJsonArray{QJsonObject{{QStringLiteral("embeddable"), true}, {QStringLiteral("href"), mediaHref}}});
            demo.media = QJsonObject{
                {QStringLiteral("id"), mediaId},
                {QStringLiteral("date"), post.date},
                {QStringLiteral("slug"), post.slug + QStringLiteral("-cover")},
                {QStringLiteral("type"), QStringLiteral("attachment")},
                {QStringLiteral("link"), link + post.slug + QStringLiteral("-cover/")},
                {QStringLiteral("title"), rendered(post.title)},
                {QStringLiteral("author"), 1},
                {QStringLiteral("caption"), rendered(QString())},
                {QStringLiteral("alt_text"), post.featuredAlt},
                {QStringLiteral("media_type"), QStringLiteral("image")},
                {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                {QStringLiteral("media_details"),
                 QJsonObject{{QStringLiteral("width"), 800}, {QStringLiteral("height"), 800}}},
                {QStringLiteral("source_url"), post.featured},
            };
        }
        // The featured picture and the categories are bare ids that refer to objects elsewhere in
        // the content. The excerpt gets its paragraph tag here, so it is passed in without one.
        demo.post = QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("date"), post.date},
            {QStringLiteral("date_gmt"), post.date},
            {QStringLiteral("guid"), rendered(m_origin + QStringLiteral("/?p=%1").arg(id))},
            {QStringLiteral("modified"), post.date},
            {QStringLiteral("slug"), post.slug},
            {QStringLiteral("status"), QStringLiteral("publish")},
            {QStringLiteral("type"), QStringLiteral("post")},
            {QStringLiteral("link"), link},
            {QStringLiteral("title"), rendered(post.title)},
            {QStringLiteral("content"),
             QJsonObject{{QStringLiteral("rendered"), post.content}, {QStringLiteral("protected"), false}}},
            {QStringLiteral("excerpt"),
             QJsonObject{{QStringLiteral("rendered"), QStringLiteral("<p>%1</p>\n").arg(post.excerpt)},
                         {QStringLiteral("protected"), false}}},
            {QStringLiteral("author"), 1},
            {QStringLiteral("featured_media"), mediaId},
            {QStringLiteral("categories"), categories},
            {QStringLiteral("tags"), QJsonArray()},
            {QStringLiteral("_links"), links},
        };
        m_content.posts.append(demo);
        // The key is the link's path without scheme, host and port, so a request for the address
        // in "link" finds the article page.
        m_content.files.insert(QUrl(link).path().toUtf8(), {articlePage(post), "text/html; charset=UTF-8"});
    }

    void manifest(const QString &version)
    {
        // One manifest a platform, as the downloads host keeps them.
        const auto latest = [&](const QString &download) {
            // Both platforms get the same fields and differ in the download name: version 2.1.0
            // turns a pattern "x-%1.zip" into "x-2.1.0.zip". Only the manifests are stored here,
            // not the archives.
            const QJsonObject manifest{
                {QStringLiteral("version"), version},
                {QStringLiteral("download"), download.arg(version)},
                {QStringLiteral("released"), QStringLiteral("2026-12-18")},
            };
            return DemoFile{QJsonDocument(manifest).toJson(QJsonDocument::Compact), "application/json"};
        };
        m_content.files.insert("/app/windows/latest.json", latest(QStringLiteral("QUILLFEN-%1-win.zip")));
        m_content.files.insert("/app/linux/latest.json", latest(QStringLiteral("QUILLFEN-%1-linux-x86_64.tar.gz")));
    }

    // Moves everything out, so it is the last call on a writer.
    DemoContent take() { return std::move(m_content); }

private:
    // The same title and content as in the JSON, wrapped in a bare page. One arg call fills both
    // places of the title, and percent signs in the content are left alone.
    static QByteArray articlePage(const Post &post)
    {
        return QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1 – QUILLFEN</title>"
                              "</head><body><article><h1>%1</h1>%2</article></body></html>")
            .arg(post.title, post.content)
            .toUtf8();
    }

    QString m_origin;
    QString m_audioFolder;
    DemoContent m_content;
};

// The album block of the label's theme: the audio element, then the track list.
QString albumBlock(const QString &audio, const QString &cover, const QString &title, const QStringList &tracks)
{
    // Each track counts as eight seconds. Three tracks start at 0, 8000 and 16000 ms and give a
    // duration of 24000 ms.
    constexpr int trackMs = 8000;
    QString items;
    for (qsizetype i = 0; i < tracks.size(); ++i)
        items += QStringLiteral("<li data-qf-track-ms=\"%1\">%2</li>").arg(QString::number(i * trackMs), tracks[i]);
    // All five values go in with one arg call, because an address or track name may contain a
    // percent sign followed by digits, which a later arg call would take for a placeholder. That
    // call takes strings only, hence QString::number.
    return QStringLiteral("<div class=\"qf-album-player\" data-qf-duration-ms=\"%1\" data-qf-cover=\"%2\">"
                          "<audio controls preload=\"none\" src=\"%3\" aria-label=\"%4\"></audio>"
                          "<ol class=\"qf-tracklist\">%5</ol></div>")
        .arg(QString::number(tracks.size() * trackMs), cover, audio, title, items);
}

QString link(const QString &href, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, text);
}

// Paths relative to the article, as the editor sometimes leaves them: "/wp-content/…".
QString relative(const QString &address)
{
    // Drops scheme, host and port. What is left equals the key under which upload stored the file.
    return QUrl(address).path();
}

} // namespace

DemoContent buildDemoContent(const QString &origin, const QString &audioFolder, const QString &newerVersion)
{
    // Uploads, posts and the manifests all go through this one writer, and readAudio's exception
    // passes out through here, so a missing recording yields no content at all.
    SiteWriter site(origin, audioFolder);

    // The category tree: the four section roots with their folders, and WordPress's default.
    site.category(1, 0, QStringLiteral("allgemein"), QStringLiteral("Allgemein"));
    // Ids are assigned by hand and named again in the posts' category lists below, so renumbering
    // one means changing both.
    site.category(2, 0, QStringLiteral("gratismusik"), QStringLiteral("Gratismusik"));
    site.category(3, 2, QStringLiteral("alben"), QStringLiteral("Alben"));
    // Third level: 4 sits in 3, which sits in 2. A post below may name only the deepest id, so its
    // ancestors have to be found through parent.
    site.category(4, 3, QStringLiteral("elektronisch"), QStringLiteral("Elektronisch"));
    site.category(5, 3, QStringLiteral("akustik-folk"), QStringLiteral("Akustik &amp; Folk"));
    site.category(6, 2, QStringLiteral("soundtracks"), QStringLiteral("Soundtracks"));
    site.category(7, 0, QStringLiteral("hoergeschichten"), QStringLiteral("Hörgeschichten"));
    site.category(8, 7, QStringLiteral("hoerbuecher"), QStringLiteral("Hörbücher"));
    site.category(9, 0, QStringLiteral("buecheramazon"), QStringLiteral("Bücher"));
    site.category(10, 9, QStringLiteral("leseproben"), QStringLiteral("Leseproben"));
    site.category(11, 0, QStringLiteral("kinder-jungendliche"), QStringLiteral("Kinder &amp; Jugendliche"));
    site.category(12, 11, QStringLiteral("abenteuer"), QStringLiteral("Abenteuer"));
    site.category(13, 12, QStringLiteral("fantasy"), QStringLiteral("Fantasy"));
    site.category(14, 11, QStringLiteral("krimi"), QStringLiteral("Krimi"));
    site.category(15, 0, QStringLiteral("neuigkeiten"), QStringLiteral("Neuigkeiten"));

    const QString nov = QStringLiteral("2026/11");
    const QString oct = QStringLiteral("2026/10");
    const QString sep = QStringLiteral("2026/09");

    // Music.
    {
        const QString cover = site.cover(nov, QStringLiteral("nachtzug-nach-norden"), QStringLiteral("Nachtzug nach Norden"), 210);
        // Named in the folder and both of its ancestors, 2, 3 and 4, so an app that files posts by
        // category meets the same post three times.
        site.post({QStringLiteral("nachtzug-nach-norden"), QStringLiteral("2026-11-28T18:00:00"),
                   QStringLiteral("Nachtzug nach Norden"),
                   QStringLiteral("Drei elektronische Stücke für eine lange Fahrt durch den Winter. Frei zum Hören und "
                                  "Weitergeben."),
                   QStringLiteral("<p>Unser neues Album: drei Stücke für eine lange Fahrt durch den Winter.</p>")
                       + albumBlock(site.audio(nov, QStringLiteral("nachtzug-nach-norden")), cover,
                                    QStringLiteral("Nachtzug nach Norden"),
                                    {QStringLiteral("Abfahrt"), QStringLiteral("Lichter im Schnee"),
                                     QStringLiteral("Ankunft am Meer")})
                       + QStringLiteral("<p>Lizenz: CC BY 4.0.</p>"),
                   {2, 3, 4}, cover, QStringLiteral("Ein Zug fährt nachts durch eine verschneite Landschaft")});
    }
    {
        // The cover comes only with the album block, not as a featured picture.
        const QString cover = site.cover(oct, QStringLiteral("lichter-am-fluss"), QStringLiteral("Lichter am Fluss"), 95);
        // Only the deepest category is given here, and the empty featured fields make the media id
        // 0.
        site.post({QStringLiteral("lichter-am-fluss"), QStringLiteral("2026-10-12T10:30:00"),
                   QStringLiteral("Lichter am Fluss"),
                   QStringLiteral("Gitarre, Akkordeon und ein altes Klavier: Lieder vom Wasser."),
                   QStringLiteral("<p>Aufgenommen in einer Scheune am Fluss.</p>")
                       + albumBlock(site.audio(oct, QStringLiteral("lichter-am-fluss")), cover,
                                    QStringLiteral("Lichter am Fluss"),
                                    {QStringLiteral("Morgennebel"), QStringLiteral("Die alte Brücke"),
                                     QStringLiteral("Abendlied")}),
                   {5}, {}, {}});
    }
    // Audio as plain links in a list, without a player element; the link texts are the only track
    // names. The cover's slug differs from that of the book's cover of the same month, which keeps
    // their paths apart.
    site.post({QStringLiteral("soundtrack-die-stadt-unter-dem-eis"), QStringLiteral("2026-09-30T12:00:00"),
               QStringLiteral("Soundtrack: Die Stadt unter dem Eis"),
               QStringLiteral("Die Musik zum Jugendbuch, in zwei Stücken."),
               QStringLiteral("<p>Die Musik zum Buch.</p><ul><li>")
                   + link(site.audio(sep, QStringLiteral("stadt-unter-dem-eis-thema")), QStringLiteral("Thema"))
                   + QStringLiteral("</li><li>")
                   + link(site.audio(sep, QStringLiteral("stadt-unter-dem-eis-tiefe")), QStringLiteral("Die Tiefe"))
                   + QStringLiteral("</li></ul>"),
               {6}, site.cover(sep, QStringLiteral("soundtrack-eis"), QStringLiteral("Die Stadt unter dem Eis – Soundtrack"), 190),
               QStringLiteral("Blaue Lichter unter einer Eisfläche")});
    // The link has no host, so a client has to resolve it against the site's address. The post
    // sits directly in a section root and has no cover.
    site.post({QStringLiteral("freie-musik-fuer-videos"), QStringLiteral("2026-08-14T09:00:00"),
               QStringLiteral("Freie Musik für eure Videos"),
               QStringLiteral("Ein kurzes Stück, das ihr frei in eigenen Videos verwenden dürft."),
               QStringLiteral("<p>Ladet es herunter und nennt uns im Abspann.</p><p>")
                   + link(relative(site.audio(QStringLiteral("2026/08"), QStringLiteral("freie-musik-morgenlicht"))),
                          QStringLiteral("Morgenlicht (MP3)"))
                   + QStringLiteral("</p>"),
               {2}, {}, {}});

    // Audio stories.
    site.post({QStringLiteral("der-alte-kapitaen"), QStringLiteral("2026-11-20T17:00:00"),
               QStringLiteral("Der alte Kapitän"),
               QStringLiteral("Eine Hörgeschichte in zwei Teilen über ein graues Boot und einen Sturm."),
               QStringLiteral("<p><img src=\"%1\" alt=\"Ein kleines Boot im Hafen\" width=\"800\" height=\"800\"></p>")
                       .arg(site.cover(nov, QStringLiteral("der-alte-kapitaen"), QStringLiteral("Der alte Kapitän"), 30))
                   // The block editor's audio blocks: the author's title is the caption.
                   + QStringLiteral("<figure class=\"wp-block-audio\"><audio controls src=\"%1\"></audio>"
                                    "<figcaption class=\"wp-element-caption\">Teil 1: Am Hafen</figcaption></figure>"
                                    "<figure class=\"wp-block-audio\"><audio controls src=\"%2\"></audio>"
                                    "<figcaption class=\"wp-element-caption\">Teil 2: Der Sturm</figcaption></figure>")
                         .arg(site.audio(nov, QStringLiteral("der-alte-kapitaen-teil-1")),
                              site.audio(nov, QStringLiteral("der-alte-kapitaen-teil-2"))),
               {7}, {}, {}});
    site.post({QStringLiteral("stimmen-im-nebel"), QStringLiteral("2026-10-31T20:00:00"),
               QStringLiteral("Stimmen im Nebel"),
               QStringLiteral("Ein kurzes Hörbuch für dunkle Herbstabende."),
               QStringLiteral("<figure><audio controls src=\"%1\" aria-label=\"Stimmen im Nebel – ganzes Hörbuch\"></audio>"
                              "</figure><p>Gelesen von Erika Beispiel.</p>")
                   .arg(site.audio(oct, QStringLiteral("stimmen-im-nebel"))),
               {8}, site.cover(oct, QStringLiteral("stimmen-im-nebel"), QStringLiteral("Stimmen im Nebel"), 260),
               QStringLiteral("Ein Dorf im dichten Nebel")});
    // The link text says only that one can listen, so the post title is the useful name for this
    // recording.
    site.post({QStringLiteral("ein-abend-im-leuchtturm"), QStringLiteral("2026-09-05T19:00:00"),
               QStringLiteral("Ein Abend im Leuchtturm"),
               QStringLiteral("Eine ganz kurze Geschichte zum Einschlafen."),
               QStringLiteral("<p>")
                   + link(site.audio(sep, QStringLiteral("ein-abend-im-leuchtturm")), QStringLiteral("Anhören"))
                   + QStringLiteral("</p>"),
               {7}, {}, {}});

    // Books.
    const QString greenRoom = site.epub(oct, QStringLiteral("das-gruene-zimmer-leseprobe"),
                                        book(QStringLiteral("Das grüne Zimmer"), QStringLiteral("3.0"), 130,
                                             greenRoomChapters()));
    site.post({QStringLiteral("leseprobe-das-gruene-zimmer"), QStringLiteral("2026-10-20T08:00:00"),
               QStringLiteral("Leseprobe: Das grüne Zimmer"),
               QStringLiteral("Die ersten beiden Kapitel unseres neuen Romans, kostenlos als E-Book."),
               QStringLiteral("<p>Der Roman erscheint im Frühjahr.</p><p>")
                   + link(greenRoom, QStringLiteral("Leseprobe herunterladen (EPUB)")) + QStringLiteral("</p>"),
               {10}, site.cover(oct, QStringLiteral("das-gruene-zimmer"), QStringLiteral("Das grüne Zimmer"), 140),
               QStringLiteral("Eine halb geöffnete Tür zu einem grünen Zimmer")});
    // No audio, no book file and no picture: a post with nothing to play or download.
    site.post({QStringLiteral("gedichte-aus-dem-hafen"), QStringLiteral("2026-07-02T11:00:00"),
               QStringLiteral("Gedichte aus dem Hafen"),
               QStringLiteral("Ein schmaler Band mit Gedichten über Schiffe, Möwen und Abschiede. Erhältlich im "
                              "Buchhandel."),
               QStringLiteral("<p>Ein schmaler Band, 64 Seiten, gebunden.</p>"), {9}, {}, {}});
    // Has a cover but likewise no file to open. It is newer than the post before it, so the order
    // of the ids is not that of the dates.
    site.post({QStringLiteral("der-letzte-faehrmann"), QStringLiteral("2026-11-10T08:00:00"),
               QStringLiteral("Neu: Der letzte Fährmann"),
               QStringLiteral("Ein Roman über einen Fluss ohne Brücke und einen Mann, der jeden übersetzt, der fragt."),
               QStringLiteral("<p>Erhältlich als Taschenbuch und E-Book bei allen Händlern.</p>"), {9},
               site.cover(nov, QStringLiteral("der-letzte-faehrmann"), QStringLiteral("Der letzte Fährmann"), 45),
               QStringLiteral("Eine Fähre auf einem breiten Fluss im Abendlicht")});

    // Youth.
    const QString lighthouseBook = site.epub(nov, QStringLiteral("der-leuchtturm-von-hallig-nord"),
                                             book(QStringLiteral("Der Leuchtturm von Hallig Nord"),
                                                  QStringLiteral("3.0"), 0, lighthouseChapters()));
    // Offers both media in one post: the EPUB through an address without host, the first chapter's
    // audio through a full one. The cover hue of 350 is where the wrap in picture matters.
    site.post({QStringLiteral("der-leuchtturm-von-hallig-nord"), QStringLiteral("2026-11-25T15:00:00"),
               QStringLiteral("Der Leuchtturm von Hallig Nord"),
               QStringLiteral("Mia verbringt die Ferien bei ihrem Onkel im Leuchtturm – und findet ein Logbuch, das "
                              "eine vierzig Jahre alte Frage stellt."),
               QStringLiteral("<p>Unser neues Jugendbuch, kostenlos als E-Book und mit dem ersten Kapitel zum "
                              "Anhören.</p><p>")
                   + link(relative(lighthouseBook), QStringLiteral("E-Book herunterladen"))
                   + QStringLiteral("</p><p>")
                   + link(site.audio(nov, QStringLiteral("leuchtturm-von-hallig-nord-kapitel-1")),
                          QStringLiteral("Kapitel 1, gelesen von Erika Beispiel"))
                   + QStringLiteral("</p>"),
               {11}, site.cover(nov, QStringLiteral("leuchtturm"), QStringLiteral("Der Leuchtturm von Hallig Nord"), 350),
               QStringLiteral("Ein rot-weißer Leuchtturm auf einer flachen Insel")});
    // Version 2.0 keeps the fixture's NCX id, so this book covers the older way of finding
    // chapters.
    const QString iceBook = site.epub(sep, QStringLiteral("die-stadt-unter-dem-eis"),
                                      book(QStringLiteral("Die Stadt unter dem Eis"), QStringLiteral("2.0"), 200,
                                           iceCityChapters()));
    // Names only category 13, two levels below its root: 13 lies in 12 and 12 in 11.
    site.post({QStringLiteral("die-stadt-unter-dem-eis"), QStringLiteral("2026-09-28T15:00:00"),
               QStringLiteral("Die Stadt unter dem Eis"),
               QStringLiteral("Unter dem zugefrorenen Silbersee leuchten Lichter. Ben folgt einer Treppe aus Glas."),
               QStringLiteral("<p>Ein Fantasy-Abenteuer ab 10 Jahren.</p><p>")
                   + link(iceBook, QStringLiteral("E-Book (EPUB)")) + QStringLiteral("</p>"),
               {13}, site.cover(sep, QStringLiteral("stadt-unter-dem-eis"), QStringLiteral("Die Stadt unter dem Eis"), 195),
               QStringLiteral("Eine Treppe führt durch klares Eis nach unten")});
    site.post({QStringLiteral("das-raetsel-der-roten-tuer"), QStringLiteral("2026-08-30T15:00:00"),
               QStringLiteral("Das Rätsel der roten Tür"),
               QStringLiteral("Ein Krimi zum Mitraten, als Fortsetzungsgeschichte auf unserer Seite."),
               QStringLiteral("<p>Teil 1: Die Tür in der Schulbibliothek war gestern noch nicht da.</p>"), {14}, {}, {}});

    // Not in any section: the app leaves it out.
    site.post({QStringLiteral("wir-sind-umgezogen"), QStringLiteral("2026-12-01T09:00:00"),
               QStringLiteral("Wir sind umgezogen"), QStringLiteral("Unsere neue Adresse."),
               QStringLiteral("<p>Ab sofort findet ihr uns in der Beispielstraße 1.</p>"), {15}, {}, {}});

    // Independent of the posts; the one version goes into both platforms' manifests.
    site.manifest(newerVersion);
    return site.take();
}
