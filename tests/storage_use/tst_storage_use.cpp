/*
 * Checks the line that tells how much space books and pictures take, first as plain formatting of
 * two byte counts and then through a StorageUse that watches a real folder tree. The second test
 * changes the files step by step, so its checks build on one another.
 */
#include "storage_use.h"
#include "test_files.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestStorageUse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<qint64>("books");
        QTest::addColumn<qint64>("pictures");
        QTest::addColumn<QString>("expected");
        constexpr qint64 mb = 1024 * 1024;
        QTest::addRow("nothing kept") << qint64(0) << qint64(0) << QStringLiteral("Bücher: 0,0 MB · Bilder: 0,0 MB");
        QTest::addRow("decimal comma") << qint64(12.4 * mb) << qint64(38 * mb)
                                       << QStringLiteral("Bücher: 12,4 MB · Bilder: 38,0 MB");
        // 52427 / 1048576 is just under 0.05 and rounds down to 0,0, while 0.99 rounds up to 1,0.
        QTest::addRow("rounded to one decimal")
            << qint64(mb / 20 - 1) << qint64(mb * 99 / 100) << QStringLiteral("Bücher: 0,0 MB · Bilder: 1,0 MB");
        QTest::addRow("thousands grouped")
            << qint64(1536 * mb) << qint64(256 * mb) << QStringLiteral("Bücher: 1.536,0 MB · Bilder: 256,0 MB");
    }

    void line()
    {
        QFETCH(qint64, books);
        QFETCH(qint64, pictures);
        QFETCH(QString, expected);
        QCOMPARE(storageUseLine(books, pictures), expected);
    }

    // The state counts the kept books and the picture cache, follows the book cache, and
    // empties the picture cache alone.
    void countsAndClearsThePictures()
    {
        QTemporaryDir root;
        BookCache books(root.filePath(QStringLiteral("E-Books")));
        const QString pictures = root.filePath(QStringLiteral("Bilder"));
        QVERIFY(
            testsupport::writeTestFile(books.fileFor(QStringLiteral("der-weg")), QByteArray(3 * 1024 * 1024 / 2, 'e')));
        // The two files lie in different subfolders, so a total of 2,0 MB needs a count that goes
        // down the tree.
        QVERIFY(testsupport::writeTestFile(pictures + QStringLiteral("/data8/1/a.d"), QByteArray(1024 * 1024, 'p')));
        QVERIFY(testsupport::writeTestFile(pictures + QStringLiteral("/data8/2/b.d"), QByteArray(1024 * 1024, 'p')));
        StorageUse use;
        use.setPictureFolder(pictures);
        use.setBooks(&books);
        QCOMPARE(use.line(), QStringLiteral("Bücher: 1,5 MB · Bilder: 2,0 MB"));
        QVERIFY(use.hasPictures());

        // Made after the setters, so that signals from the setup are not counted.
        QSignalSpy changed(&use, &StorageUse::changed);
        QVERIFY(books.removeBook(QStringLiteral("der-weg")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(use.line(), QStringLiteral("Bücher: 0,0 MB · Bilder: 2,0 MB"));

        // Written straight to disk, not through BookCache. The line read after clearPictures has
        // to include it, so the books must have been counted again by then.
        QVERIFY(testsupport::writeTestFile(books.fileFor(QStringLiteral("ein-buch")), QByteArray(1024 * 1024, 'e')));
        use.clearPictures();
        QCOMPARE(use.line(), QStringLiteral("Bücher: 1,0 MB · Bilder: 0,0 MB"));
        QVERIFY(!use.hasPictures());
        QVERIFY(books.holds(QStringLiteral("ein-buch")));
        // Clearing empties the folder but leaves the folder itself in place.
        QVERIFY(QDir(pictures).exists());
    }
};

QTEST_GUILESS_MAIN(TestStorageUse)
#include "tst_storage_use.moc"
