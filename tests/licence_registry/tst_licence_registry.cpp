/*
 * Feeds small made-up licence texts through the parsers, the registry and the list model, and
 * checks what comes out at each stage. Texts become entries that pair package names with
 * paragraphs, sources registered as callbacks hand such entries to the registry, and the model
 * regroups them by package when it is loaded. The registry is shared by the whole process, so
 * sources added in one test would stay for the next if they were not cleared in between. The model
 * tests register their source before calling load, because load is the moment at which the
 * registry is read.
 */
#include "licence_list_model.h"
#include "licence_registry.h"

#include <QSignalSpy>

#include <QTest>

class TestLicenceRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, also after a failed one. The sources capture
    // local counters by reference, so a source left behind would write to variables that no longer
    // exist when a later test reads the registry.
    void cleanup() { LicenceRegistry::reset(); }
    void plainTextParagraphs_data();
    void plainTextParagraphs();
    void debianCopyrightParagraphs_data();
    void debianCopyrightParagraphs();
    void sourcesAreAskedOnlyWhenRead();
    void packagesOfTheLicencePage();
    void countTexts_data();
    void countTexts();
    void theListReadsTheRegistryOnceWhenLoaded();
    void aRegistryThatCannotBeReadIsTold();
};

void TestLicenceRegistry::plainTextParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addRow("one line") << "MIT" << QStringList { "MIT" };
    // The break between the lines stays, but the two blanks that indent the second line go.
    QTest::addRow("lines of one paragraph keep their breaks")
        << "Copyright 2022\n  The Authors" << QStringList { "Copyright 2022\nThe Authors" };
    // The two empty lines before DEFINITIONS act as one separator: they add no empty paragraph.
    QTest::addRow("blank lines separate paragraphs")
        << "PREAMBLE\n\nThe goals\nof the licence\n\n\nDEFINITIONS"
        << QStringList { "PREAMBLE", "The goals\nof the licence", "DEFINITIONS" };
    QTest::addRow("a line of blanks counts as blank") << "a\n   \t\nb" << QStringList { "a", "b" };
    // The carriage returns must go before lines are compared with blank: otherwise the third line
    // would hold "\r" and "c" would join the first paragraph. The line end after "c" opens no
    // further paragraph.
    QTest::addRow("Windows line ends") << "a\r\nb\r\n\r\nc\r\n" << QStringList { "a\nb", "c" };
    QTest::addRow("leading and trailing blank lines") << "\n\n  a  \n\n" << QStringList { "a" };
    QTest::addRow("empty text") << "" << QStringList {};
}

void TestLicenceRegistry::plainTextParagraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    const LicenceEntry entry = licenceFromPlainText({ QStringLiteral("Bricolage Grotesque") }, text);
    QCOMPARE(entry.packages, QStringList { QStringLiteral("Bricolage Grotesque") });
    QCOMPARE(entry.paragraphs, paragraphs);
}

void TestLicenceRegistry::debianCopyrightParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addRow("fields of a stanza keep their lines")
        << "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: gumbo\n"
        << QStringList {
               "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: gumbo"
           };
    QTest::addRow("continued field keeps its lines")
        << "Files: *\nCopyright: 2010 Google Inc.\n           2013 Kevin Hendricks\nLicense: Apache-2.0"
        << QStringList { "Files: *\nCopyright: 2010 Google Inc.\n2013 Kevin Hendricks\nLicense: Apache-2.0" };
    // In this format a line holding only a blank and a dot stands for an empty line inside a
    // field. It splits the text in two and does not appear in either part, and the field name
    // stays with the first part.
    QTest::addRow("a single dot ends a paragraph of a licence text")
        << "License: MIT\n Permission is hereby granted,\n free of charge.\n .\n THE SOFTWARE IS PROVIDED \"AS IS\"."
        << QStringList { "License: MIT\nPermission is hereby granted,\nfree of charge.",
               "THE SOFTWARE IS PROVIDED \"AS IS\"." };
    QTest::addRow("free-form file")
        << "This package was debianized by someone.\n\nCopyright:\n\n    Copyright (C) 2005 A\n"
        << QStringList { "This package was debianized by someone.", "Copyright:", "Copyright (C) 2005 A" };
    // The leading blank decides, not the colon: "note:" looks like a field name but is still text
    // that belongs to Files.
    QTest::addRow("a continuation line loses its indentation")
        << "Files: *\n note: this is text" << QStringList { "Files: *\nnote: this is text" };
    QTest::addRow("Windows line ends") << "Files: *\r\nLicense: BSD\r\n\r\n"
                                       << QStringList { "Files: *\nLicense: BSD" };
    QTest::addRow("empty text") << "" << QStringList {};
}

void TestLicenceRegistry::debianCopyrightParagraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    const LicenceEntry entry = licenceFromDebianCopyright({ QStringLiteral("libgumbo1") }, text);
    QCOMPARE(entry.packages, QStringList { QStringLiteral("libgumbo1") });
    QCOMPARE(entry.paragraphs, paragraphs);
}

// Each source counts its calls, which shows when the registry runs it: not on registration, and
// once for each reading.
void TestLicenceRegistry::sourcesAreAskedOnlyWhenRead()
{
    int firstAsked = 0;
    int secondAsked = 0;
    LicenceRegistry::addSource([&] {
        ++firstAsked;
        return QList<LicenceEntry> { licenceFromPlainText({ "A" }, "Text A") };
    });
    LicenceRegistry::addSource([&] {
        ++secondAsked;
        return QList<LicenceEntry> { licenceFromPlainText({ "B", "C" }, "Text B"),
            licenceFromPlainText({ "D" }, "Text D") };
    });
    QCOMPARE(firstAsked, 0);
    QCOMPARE(secondAsked, 0);

    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    // One entry from the first source and two from the second, in the order in which the sources
    // were added.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).packages, QStringList { "A" });
    // The extra parentheses keep the comma between "B" and "C" from being taken as a separator of
    // macro arguments.
    QCOMPARE(entries.at(1).packages, (QStringList { "B", "C" }));
    QCOMPARE(entries.at(2).paragraphs, QStringList { "Text D" });
    QCOMPARE(firstAsked, 1);
    QCOMPARE(secondAsked, 1);

    // Nothing is kept: a second reading asks again.
    QCOMPARE(LicenceRegistry::entries(), entries);
    QCOMPARE(firstAsked, 2);
    QCOMPARE(secondAsked, 2);
}

// Two packages under one entry each get its text, and a package named by two entries collects
// both. So three entries become three packages, with libqt6core6 holding two licences and
// libqt6gui6 one.
void TestLicenceRegistry::packagesOfTheLicencePage()
{
    const QList<LicenceListModel::Package> packages = LicenceListModel::packagesOf({
        licenceFromPlainText({ "Bricolage Grotesque" }, "OFL"),
        licenceFromPlainText({ "libqt6core6", "libqt6gui6" }, "LGPL"),
        licenceFromPlainText({ "libqt6core6" }, "GPL\n\nExceptions"),
    });
    QCOMPARE(packages.size(), 3);
    QCOMPARE(packages.at(0).name, QStringLiteral("Bricolage Grotesque"));
    QCOMPARE(packages.at(1).name, QStringLiteral("libqt6core6"));
    // Each inner list holds the paragraphs of one licence, so "GPL\n\nExceptions" counts as one
    // licence with two paragraphs, not as two licences.
    QCOMPARE(packages.at(1).licences, (QList<QStringList> { { "LGPL" }, { "GPL", "Exceptions" } }));
    QCOMPARE(packages.at(2).name, QStringLiteral("libqt6gui6"));
    QCOMPARE(packages.at(2).licences, (QList<QStringList> { { "LGPL" } }));
}

void TestLicenceRegistry::countTexts_data()
{
    QTest::addColumn<int>("licences");
    QTest::addColumn<QString>("text");
    QTest::addRow("one") << 1 << "1 Lizenz";
    QTest::addRow("two") << 2 << "2 Lizenzen";
    // Only one takes the singular; zero is written with the plural, like two.
    QTest::addRow("none") << 0 << "0 Lizenzen";
}

void TestLicenceRegistry::countTexts()
{
    QFETCH(int, licences);
    QFETCH(QString, text);
    QCOMPARE(LicenceListModel::countText(licences), text);
}

void TestLicenceRegistry::theListReadsTheRegistryOnceWhenLoaded()
{
    int asked = 0;
    LicenceRegistry::addSource([&] {
        ++asked;
        return QList<LicenceEntry> { licenceFromPlainText({ "A" }, "Text A\n\nMore"),
            licenceFromPlainText({ "A" }, "Other") };
    });
    LicenceListModel model;
    QCOMPARE(asked, 0);
    QCOMPARE(model.rowCount(), 0);
    // The spy has to be connected before the first load, or it would miss the reset it is meant to
    // count.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.load();
    // The second load neither asks the source again nor resets the model, so both counts stay at
    // 1.
    model.load();
    QCOMPARE(asked, 1);
    QCOMPARE(resets.size(), 1);
    QVERIFY(model.isLoaded());
    // Both entries name package A, so they share one row with a licence count of 2.
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex first = model.index(0);
    QCOMPARE(model.data(first, LicenceListModel::packageRole).toString(), QStringLiteral("A"));
    QCOMPARE(model.data(first, LicenceListModel::licenceCountRole).toInt(), 2);
    QCOMPARE(model.data(first, LicenceListModel::countTextRole).toString(), QStringLiteral("2 Lizenzen"));
    // The paragraphs of the row's licences follow each other in one flat list: two from the first
    // text, then one from the second.
    QCOMPARE(model.paragraphs(0), (QStringList { "Text A", "More", "Other" }));
    // Row 1 is past the end and gives an empty list.
    QCOMPARE(model.paragraphs(1), QStringList());
    QCOMPARE(model.error(), QString());
}

// The exception leaves the source through the registry and must stop in load. The model then
// counts as loaded, has no rows and offers the exception's message as its error.
void TestLicenceRegistry::aRegistryThatCannotBeReadIsTold()
{
    LicenceRegistry::addSource([]() -> QList<LicenceEntry> { throw std::runtime_error("no such asset"); });
    LicenceListModel model;
    model.load();
    QVERIFY(model.isLoaded());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.error(), QStringLiteral("no such asset"));
}

QTEST_APPLESS_MAIN(TestLicenceRegistry)
#include "tst_licence_registry.moc"
