#include "licence_registry.h"

#include <QTest>

class TestLicenceRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { LicenceRegistry::reset(); }
    void plainTextParagraphs_data();
    void plainTextParagraphs();
    void sourcesAreAskedOnlyWhenRead();
};

void TestLicenceRegistry::plainTextParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addRow("one line") << "MIT" << QStringList{"MIT"};
    QTest::addRow("lines of one paragraph are joined")
        << "Copyright 2022\nThe Authors" << QStringList{"Copyright 2022 The Authors"};
    QTest::addRow("blank lines separate paragraphs")
        << "PREAMBLE\n\nThe goals\nof the licence\n\n\nDEFINITIONS"
        << QStringList{"PREAMBLE", "The goals of the licence", "DEFINITIONS"};
    QTest::addRow("a line of blanks counts as blank") << "a\n   \t\nb" << QStringList{"a", "b"};
    QTest::addRow("Windows line ends") << "a\r\nb\r\n\r\nc\r\n" << QStringList{"a b", "c"};
    QTest::addRow("leading and trailing blank lines") << "\n\n  a  \n\n" << QStringList{"a"};
    QTest::addRow("empty text") << "" << QStringList{};
}

void TestLicenceRegistry::plainTextParagraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    const LicenceEntry entry = licenceFromPlainText({QStringLiteral("Bricolage Grotesque")}, text);
    QCOMPARE(entry.packages, QStringList{QStringLiteral("Bricolage Grotesque")});
    QCOMPARE(entry.paragraphs, paragraphs);
}

void TestLicenceRegistry::sourcesAreAskedOnlyWhenRead()
{
    int firstAsked = 0;
    int secondAsked = 0;
    LicenceRegistry::addSource([&] {
        ++firstAsked;
        return QList<LicenceEntry>{licenceFromPlainText({"A"}, "Text A")};
    });
    LicenceRegistry::addSource([&] {
        ++secondAsked;
        return QList<LicenceEntry>{licenceFromPlainText({"B", "C"}, "Text B"), licenceFromPlainText({"D"}, "Text D")};
    });
    QCOMPARE(firstAsked, 0);
    QCOMPARE(secondAsked, 0);

    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).packages, QStringList{"A"});
    QCOMPARE(entries.at(1).packages, (QStringList{"B", "C"}));
    QCOMPARE(entries.at(2).paragraphs, QStringList{"Text D"});
    QCOMPARE(firstAsked, 1);
    QCOMPARE(secondAsked, 1);

    // Nothing is kept: a second reading asks again.
    QCOMPARE(LicenceRegistry::entries(), entries);
    QCOMPARE(firstAsked, 2);
    QCOMPARE(secondAsked, 2);
}

QTEST_APPLESS_MAIN(TestLicenceRegistry)
#include "tst_licence_registry.moc"
