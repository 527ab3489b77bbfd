/*
 * Checks the legal texts, their markup and the licence registry without a window. Texts are
 * compared with fixed German wording or with the values of the build settings, and licence indexes
 * are parsed from JSON written out in the tests. A slot whose name ends in `_data` fills the rows
 * for the slot of the same name, which QtTest then runs once per row. The licence registry and the
 * asset reader outlive a single test, so cleanup() puts both back. A test that asks the registry
 * for its entries has to install its own reader before that.
 */
#include "assets.h"
#include "build_settings.h"
#include "bundled_licences.h"
#include "errors.h"
#include "legal_documents.h"
#include "legal_texts.h"
#include "licence_registry.h"

#include <QTest>

namespace {

// Keeps the order of the sections, so a comparison with a fixed list checks order and number as
// well as wording. No sections give an empty list, which is what the licences row below expects.
QStringList headings(const QList<LegalSection> &sections)
{
    QStringList result;
    for (const LegalSection &section : sections)
        result.append(section.heading);
    return result;
}

} // namespace

class TestLegal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, after failed ones too. A
    // test's reader may refer to that test's local variables, as the counting one below does with
    // `reads`, so it must not stay installed once the test has returned.
    void cleanup()
    {
        LicenceRegistry::reset();
        setAssetReader({});
    }

    // The order counts as much as the wording: the views address a document by its number, and
    // documentsForTheViews() expects title 2 to be "Datenschutz", the third one here.
    void documentsInMenuOrderWithTheirTitles()
    {
        QStringList titles;
        for (LegalDocument document : legalDocuments())
            titles.append(legalDocumentTitle(document));
        // The outer parentheses are needed: without them the preprocessor would take the commas
        // inside the braces as separators between macro arguments.
        QCOMPARE(titles, (QStringList { "Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen" }));
    }

    void sectionHeadings_data()
    {
        QTest::addColumn<LegalDocument>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("publisher") << LegalDocument::publisher
                                   << QStringList { "Anbieter", "Redaktionelle Verantwortung" };
        QTest::addRow("terms") << LegalDocument::terms
                               << QStringList { "Mediathek", "Rechte an den Inhalten", "Entwicklungsstand" };
        QTest::addRow("privacy") << LegalDocument::privacy
                                 << QStringList { "Verantwortlicher", "Verbindungen zu QUILLFEN",
                                        "Speicherung auf diesem Gerät", "Externe Links", "Deine Rechte" };
        // The licences have no sections of their own, so the right answer is an empty list and not
        // an error.
        QTest::addRow("licences are the licence page") << LegalDocument::licenses << QStringList {};
    }

    void sectionHeadings()
    {
        QFETCH(LegalDocument, document);
        QFETCH(QStringList, expected);
        QCOMPARE(headings(legalSections(document)), expected);
    }

    // The postal blocks keep one line per item, taken from the build settings.
    void addressBlocks_data()
    {
        QTest::addColumn<LegalDocument>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("provider") << LegalDocument::publisher
                                  << QStringList { BuildSettings::labelName(), BuildSettings::labelPerson(),
                                         BuildSettings::labelStreet(), BuildSettings::labelCity(),
                                         BuildSettings::labelCountry(), BuildSettings::labelEmail() };
        // The same lines as the provider's but without labelName(), so this block has five lines
        // where the one above has six.
        QTest::addRow("controller") << LegalDocument::privacy
                                    << QStringList { BuildSettings::labelPerson(), BuildSettings::labelStreet(),
                                           BuildSettings::labelCity(), BuildSettings::labelCountry(),
                                           BuildSettings::labelEmail() };
    }

    void addressBlocks()
    {
        QFETCH(LegalDocument, document);
        QFETCH(QStringList, expected);
        // split() keeps empty parts, so a blank line between two items or a line break after the
        // last one adds an element and fails the comparison.
        QCOMPARE(legalSections(document).first().body.split(QLatin1Char('\n')), expected);
    }

    // The text points to the address "wie oben", so it makes sense only while the address block
    // stands before it. It must be running prose: a line break anywhere in it fails the test.
    void editorialResponsibilityNamesThePersonAndRefersToTheAddress()
    {
        const QString body = legalSections(LegalDocument::publisher).at(1).body;
        QVERIFY(body.contains(QStringLiteral("§ 18 Abs. 2 MStV")));
        QVERIFY(body.contains(BuildSettings::labelPerson()));
        QVERIFY(body.endsWith(QStringLiteral("Anschrift wie oben.")));
        QVERIFY(!body.contains(QLatin1Char('\n')));
    }

    void connectionsNameBothHostsAndTheLegalBasis()
    {
        // The expected hosts come from the build settings, so the test holds for whichever hosts
        // the build was given.
        const QString body = legalSections(LegalDocument::privacy).at(1).body;
        QVERIFY(body.contains(BuildSettings::catalogHost()));
        QVERIFY(body.contains(BuildSettings::downloadsHost()));
        QVERIFY(body.contains(QStringLiteral("Art. 6 Abs. 1 lit. f DSGVO")));
        QVERIFY(body.contains(QStringLiteral("IP-Adresse")));
    }

    // The sentence depends on how many different hosts there are. Two hosts take the plural,
    // "erhalten die Server ... und ...", while one takes the singular, "erhält der Server ...",
    // and the sentence about the logs changes with it.
    void connectionsNameEachHostOnce_data()
    {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<QString>("servers");
        QTest::addColumn<QString>("logs");
        QTest::addRow("two hosts") << "quillfen.example"
                                   << "downloads.quillfen.example"
                                   << "erhalten die Server quillfen.example und downloads.quillfen.example"
                                   << "Die Server können";
        // Equal values fall together with their port, so "localhost:47443" is named once and
        // without "und".
        QTest::addRow("one host with a port") << "localhost:47443"
                                              << "localhost:47443"
                                              << "erhält der Server localhost:47443"
                                              << "Der Server kann";
        // Hosts that differ only in upper and lower case count as one. The catalogue's spelling,
        // passed first, is the one shown.
        QTest::addRow("one host in two spellings") << "Quillfen.example"
                                                   << "quillfen.example"
                                                   << "erhält der Server Quillfen.example"
                                                   << "Der Server kann";
    }

    void connectionsNameEachHostOnce()
    {
        QFETCH(QString, catalog);
        QFETCH(QString, downloads);
        QFETCH(QString, servers);
        QFETCH(QString, logs);
        // Calls the text function directly, so that neither the hosts nor the platform name depend
        // on the build that runs the test.
        const QString body = privacyConnectionsText(catalog, downloads, QStringLiteral("Linux"));
        // The whole body is the failure message, since a bare "contains" failure would not show
        // what the sentence looked like.
        QVERIFY2(
            body.contains(QStringLiteral("Dabei ") + servers + QStringLiteral(" die IP-Adresse")), qPrintable(body));
        QVERIFY2(body.contains(logs + QStringLiteral(" diese Daten")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("prüft beim Start unter Linux außerdem")));
        // The download host is the one to count. "quillfen.example" is also part of
        // "downloads.quillfen.example", so counting the catalogue host would give 2 in the first
        // row even for a correct text. Ignoring case makes a second spelling count in the third
        // row.
        QCOMPARE(body.count(downloads, Qt::CaseInsensitive), 1);
    }

    void connectionsSayWhatThisBuildDoes()
    {
        // The platform is fixed at compile time, so each build checks its own branch. Outside
        // Windows the text must not mention Windows at all.
        const QString body = legalSections(LegalDocument::privacy).at(1).body;
#ifdef Q_OS_WIN
        QVERIFY(body.contains(QStringLiteral("unter Windows")));
#else
        QVERIFY(body.contains(QStringLiteral("unter Linux")));
        QVERIFY(!body.contains(QStringLiteral("Windows")));
#endif
    }

    void fixedTextsAsWritten_data()
    {
        QTest::addColumn<LegalDocument>("document");
        // The section's position in its document, counted from 0. A section added in front of one
        // of these moves it, and its row has to follow.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("body");
        // The neighbouring literals join into one string, so the space at the end of a piece is
        // part of the text.
        QTest::addRow("Mediathek") << LegalDocument::terms << 0
                                   << "Die QUILLFEN-App stellt kostenlos freigegebene Bücher und weitere Medien zur "
                                      "persönlichen Nutzung bereit. Heruntergeladene E-Books können auf diesem Gerät "
                                      "offline gelesen werden.";
        QTest::addRow("Entwicklungsstand") << LegalDocument::terms << 2
                                           << "Die App befindet sich im Aufbau. Funktionen und Inhalte können sich "
                                              "ändern. Gesetzliche Rechte bleiben unberührt.";
        QTest::addRow("Externe Links")
            << LegalDocument::privacy << 3
            << "Klickst du auf einen externen Link, öffnet sich die Zielseite im Standardbrowser. Für die "
               "Verarbeitung durch den jeweiligen Anbieter gilt dessen Datenschutzerklärung. YouTube und Instagram "
               "werden in der App nicht eingebettet.";
        QTest::addRow("Deine Rechte")
            << LegalDocument::privacy << 4
            << "Du kannst dich an den Verantwortlichen wenden und unter den gesetzlichen Voraussetzungen Auskunft, "
               "Berichtigung, Löschung, Einschränkung oder Datenübertragbarkeit verlangen. Einer Verarbeitung auf "
               "Grundlage berechtigter Interessen kannst du nach Art. 21 DSGVO widersprechen. Du hast außerdem das "
               "Recht, dich bei einer Datenschutzaufsichtsbehörde zu beschweren.";
    }

    void fixedTextsAsWritten()
    {
        QFETCH(LegalDocument, document);
        QFETCH(int, index);
        QFETCH(QString, body);
        QCOMPARE(legalSections(document).at(index).body, body);
    }

    void creditsAndFooter()
    {
        QCOMPARE(copyrightNotice(), BuildSettings::copyright());
        QCOMPARE(footerText(),
            QStringLiteral("Die App befindet sich im Aufbau. Neue App-Versionen können in kurzen "
                           "Abständen erscheinen."));
    }

    void bodyMarkup_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("markup");
        // A line break becomes a <br> inside the one paragraph, so an address stays a single
        // block.
        QTest::addRow("line breaks kept") << "Erika Beispiel\nBeispielstraße 1"
                                          << "<p style=\"line-height:155%\">Erika Beispiel<br>Beispielstraße 1</p>";
        // Text must be escaped before the <br> tags go in. The other way round, the tags would be
        // escaped too and show up as text.
        QTest::addRow("markup characters are text") << "a < b & \"c\""
                                                    << "<p style=\"line-height:155%\">a &lt; b &amp; &quot;c&quot;</p>";
        // An empty body still gives a complete, empty paragraph.
        QTest::addRow("empty") << ""
                               << "<p style=\"line-height:155%\"></p>";
    }

    void bodyMarkup()
    {
        QFETCH(QString, body);
        QFETCH(QString, markup);
        QCOMPARE(LegalTexts::bodyMarkup(body), markup);
    }

    // The views pass plain numbers, so numbers outside 0 to 3 have to be harmless: 4 and -1 give
    // an empty title, and 7 is simply not the licences.
    void documentsForTheViews()
    {
        QCOMPARE(LegalTexts::documents(), (QVariantList { 0, 1, 2, 3 }));
        QCOMPARE(LegalTexts::title(2), QStringLiteral("Datenschutz"));
        QCOMPARE(LegalTexts::title(4), QString());
        QCOMPARE(LegalTexts::title(-1), QString());
        QVERIFY(LegalTexts::isLicences(3));
        QVERIFY(!LegalTexts::isLicences(0));
        QVERIFY(!LegalTexts::isLicences(7));
        QCOMPARE(LegalTexts::sections(3), QVariantList());
        // Each section reaches the views as a map, from which they take the heading by its key.
        const QVariantList publisher = LegalTexts::sections(0);
        QCOMPARE(publisher.size(), 2);
        QCOMPARE(publisher.at(1).toMap().value(QStringLiteral("heading")).toString(),
            QStringLiteral("Redaktionelle Verantwortung"));
        QCOMPARE(LegalTexts::menuToolTip(), QStringLiteral("Rechtliches"));
        QCOMPARE(LegalTexts::applicationName(), QStringLiteral("QUILLFEN"));
    }

    void licenceIndex_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Both packages name the same text file and both stay in the result. The bare file name
        // from the index becomes an asset key under assets/licences/.
        QTest::addRow("two packages sharing one text")
            << QByteArray(R"([{"package": "libqt6core6", "text": "libqt6core6.txt", "libraries": ["libQt6Core.so.6"]},
                              {"package": "libqt6gui6", "text": "libqt6core6.txt", "libraries": ["libQt6Gui.so.6", "libqxcb.so"]}])")
            << "libqt6core6 assets/licences/libqt6core6.txt libQt6Core.so.6 | "
               "libqt6gui6 assets/licences/libqt6core6.txt libQt6Gui.so.6,libqxcb.so";
        // An empty list is a valid index without packages. It gives an empty description, not a
        // FormatError.
        QTest::addRow("empty list") << QByteArray("[]") << "";
        QTest::addRow("object instead of list") << QByteArray(R"({"package": "a"})") << "FormatError";
        QTest::addRow("not JSON") << QByteArray("libc6") << "FormatError";
        QTest::addRow("no text") << QByteArray(R"([{"package": "a", "libraries": []}])") << "FormatError";
        QTest::addRow("empty package name")
            << QByteArray(R"([{"package": "", "text": "a.txt", "libraries": []}])") << "FormatError";
        // A text must be a plain file name. With the folder put in front, "../app_manifest.yaml"
        // would lead out of assets/licences/ to a different asset, so this row and the next expect
        // the index to be refused.
        QTest::addRow("text in another folder")
            << QByteArray(R"([{"package": "a", "text": "../app_manifest.yaml", "libraries": []}])") << "FormatError";
        QTest::addRow("text with a folder")
            << QByteArray(R"([{"package": "a", "text": "x/a.txt", "libraries": []}])") << "FormatError";
        QTest::addRow("library not a string")
            << QByteArray(R"([{"package": "a", "text": "a.txt", "libraries": [1]}])") << "FormatError";
        // The byte FF cannot occur in UTF-8. This literal is not a raw one, so the escape really
        // produces that byte.
        QTest::addRow("malformed UTF-8") << QByteArray("[\xff]") << "FormatError";
    }

    void licenceIndex()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // Success and refusal both end up as one string, so a single column can hold either
        // expectation. Only FormatError is translated; another exception is not mistaken for a
        // refusal.
        QString described;
        try {
            QStringList packages;
            for (const BundledPackage &package : parseBundledLicenceIndex(json))
                packages.append(package.package + QLatin1Char(' ') + package.textAsset + QLatin1Char(' ')
                    + package.libraries.join(QLatin1Char(',')));
            described = packages.join(QStringLiteral(" | "));
        } catch (const FormatError &) {
            described = QStringLiteral("FormatError");
        }
        QCOMPARE(described, expected);
    }

    // One entry per package; a text that packages share is read once, and nothing before the
    // registry is read.
    void bundledLicencesAreReadWhenTheRegistryIs()
    {
        QMap<QString, int> reads;
        // Counts before it looks at the key, so a read that then fails is counted as well. The
        // return type is spelled out because the branches return string literals that have to
        // become a QByteArray.
        setAssetReader([&reads](const QString &key) -> QByteArray {
            ++reads[key];
            if (key == bundledLicencesIndex)
                return R"([{"package": "libqt6core6", "text": "libqt6core6.txt", "libraries": ["libQt6Core.so.6"]},
                           {"package": "libqt6gui6", "text": "libqt6core6.txt", "libraries": ["libQt6Gui.so.6"]},
                           {"package": "libzip4", "text": "libzip4.txt", "libraries": ["libzip.so.4"]}])";
            if (key == QLatin1String("assets/licences/libqt6core6.txt"))
                return "Files: *\nCopyright: 2022 The Qt Company\nLicense: LGPL-3\n\nLicense: LGPL-3\n This is free.\n "
                       ".\n Really.";
            if (key == QLatin1String("assets/licences/libzip4.txt"))
                return "Copyright (C) 1999-2020 Dieter Baron and Thomas Klausner\n";
            // A key that the test does not foresee throws instead of giving empty bytes, so a
            // wrongly built asset key cannot pass unnoticed.
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        });
        registerBundledLicences();
        // Registering only announces the licences. The first read comes with the call of entries()
        // below.
        QVERIFY(reads.isEmpty());

        const QList<LicenceEntry> entries = LicenceRegistry::entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).packages, QStringList { "libqt6core6" });
        QCOMPARE(entries.at(1).packages, QStringList { "libqt6gui6" });
        QCOMPARE(entries.at(2).packages, QStringList { "libzip4" });
        // The blank line ends the first paragraph. In the indented part the leading space is
        // dropped and a line with just a dot separates paragraphs, so " This is free.", " ." and "
        // Really." become the end of the second paragraph and a third one.
        QCOMPARE(entries.at(1).paragraphs,
            (QStringList { "Files: *\nCopyright: 2022 The Qt Company\nLicense: LGPL-3",
                "License: LGPL-3\nThis is free.", "Really." }));
        QCOMPARE(entries.at(2).paragraphs, QStringList { "Copyright (C) 1999-2020 Dieter Baron and Thomas Klausner" });
        // Two packages use this text, yet it is read once.
        QCOMPARE(reads.value(QStringLiteral("assets/licences/libqt6core6.txt")), 1);
        QCOMPARE(reads.value(bundledLicencesIndex), 1);
    }

    // The index can be read but the text it names cannot. The error has to come out of entries();
    // leaving the package out quietly would hide that a licence is not shown.
    void aMissingLicenceTextReachesTheReader()
    {
        setAssetReader([](const QString &key) -> QByteArray {
            if (key == bundledLicencesIndex)
                return R"([{"package": "libc6", "text": "libc6.txt", "libraries": ["libc.so.6"]}])";
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        });
        registerBundledLicences();
        QVERIFY_THROWS_EXCEPTION(FileSystemError, (void)LicenceRegistry::entries());
    }
};

// Makes a main() without an application object, which is enough as nothing here needs a window or
// an event loop. The include after it brings in the meta-object code that a Q_OBJECT class defined
// in a .cpp file needs.
QTEST_APPLESS_MAIN(TestLegal)
#include "tst_legal.moc"
