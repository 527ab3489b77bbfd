/*
 * Tests two halves of opening external links: the channel handler, which turns message bytes into
 * reply bytes, and the function that starts xdg-open. The handler gets a callback in place of a
 * real opener, so the test sees both the reply and which address, if any, was passed on. The
 * second test puts a small shell script named xdg-open on a replaced PATH and reads back what that
 * script wrote down. Both are table driven, with the rows built by the matching _data method.
 */
#include "channel_reply.h"
#include "external_links.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(codec::Bytes)

class TestLinuxHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channelProtocol_data();
    void channelProtocol();
    void xdgOpen_data();
    void xdgOpen();
};

void TestLinuxHost::channelProtocol_data()
{
    QTest::addColumn<codec::Bytes>("message");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("opened");
    // The outcome goes in as an int because its column is declared as int; the type streamed in
    // must match the type of the column.
    const auto row = [](const char *name, codec::Bytes message, bool opens, Outcome expected, QString opened) {
        QTest::addRow("%s", name) << std::move(message) << opens << int(expected) << std::move(opened);
    };
    row("https address of a web page", methodCall("openUrl", "https://www.example.org/post?id=1"), true,
        Outcome::success, "https://www.example.org/post?id=1");
    // These are exactly the eight characters of the scheme with nothing after them, which is the
    // shortest address accepted.
    row("exactly the scheme", methodCall("openUrl", "https://"), true, Outcome::success, "https://");
    // The opener is called and returns false, so the address is still expected in the last column,
    // unlike in the refused rows below.
    row("opener fails", methodCall("openUrl", "https://example.org/"), false, Outcome::openFailed,
        "https://example.org/");
    row("scheme in capitals", methodCall("openUrl", "HTTPS://example.org/"), true, Outcome::invalidUrl, {});
    row("plain http", methodCall("openUrl", "http://example.org/"), true, Outcome::invalidUrl, {});
    row("seven characters", methodCall("openUrl", "https:/"), true, Outcome::invalidUrl, {});
    row("scheme not at the start", methodCall("openUrl", " https://example.org/"), true, Outcome::invalidUrl, {});
    row("another scheme", methodCall("openUrl", "file:///etc/passwd"), true, Outcome::invalidUrl, {});
    row("a number", methodCall("openUrl", std::int32_t(8)), true, Outcome::invalidUrl, {});
    // The method name matches, so a missing or wrongly typed argument yields invalidUrl and not
    // notImplemented.
    row("no argument", methodCall("openUrl", {}), true, Outcome::invalidUrl, {});
    row("a list holding an address", methodCall("openUrl", codec::EncodableList { "https://example.org/" }), true,
        Outcome::invalidUrl, {});
    row("method in other letter case", methodCall("openURL", "https://example.org/"), true, Outcome::notImplemented,
        {});
    row("other method", methodCall("close", {}), true, Outcome::notImplemented, {});
    row("bytes that are no method call", codec::Bytes { 7, 40, 'o' }, true, Outcome::notImplemented, {});
    row("empty message", codec::Bytes {}, true, Outcome::notImplemented, {});
}

void TestLinuxHost::channelProtocol()
{
    QFETCH(codec::Bytes, message);
    QFETCH(bool, opens);
    QFETCH(int, expected);
    QFETCH(QString, opened);
    std::vector<std::string> calls;
    const codec::Bytes reply = handleExternalLinkCall(message.data(), message.size(), [&](const std::string &address) {
        calls.push_back(address);
        return opens;
    });
    QCOMPARE(int(outcomeOf(reply)), expected);
    if (expected == int(Outcome::notImplemented))
        QVERIFY(reply.empty());
    // An empty column means the opener must not have been reached at all; otherwise it must have
    // run exactly once, with the address unchanged.
    if (opened.isEmpty()) {
        QVERIFY(calls.empty());
    } else {
        QCOMPARE(calls.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(calls.front()), opened);
    }
}

void TestLinuxHost::xdgOpen_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("opened");
    QTest::addRow("opener succeeds") << QByteArray("exit 0") << true;
    QTest::addRow("opener fails") << QByteArray("exit 4") << false;
    QTest::addRow("opener killed") << QByteArray("kill -9 $$") << false;
    // The empty script makes the test write no xdg-open file, so the lookup finds nothing in the
    // folder.
    QTest::addRow("no opener on the search path") << QByteArray() << false;
}

void TestLinuxHost::xdgOpen()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, opened);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString record = folder.filePath(QStringLiteral("record"));
    if (!script.isEmpty()) {
        QFile opener(folder.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Writes the argument count first and then one argument per line, before the row's own
        // command runs, so even the killed opener leaves a record.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + "'\n" + script + "\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", folder.path().toUtf8());
    // Characters a shell would act on must reach the opener untouched.
    const std::string address = "https://example.org/a b;$(touch pwned)'\"&x=1";
    const bool result = openWithXdgOpen(address);
    // Restored before the first check, because a failing QCOMPARE returns from the function and
    // would leave the changed PATH to later tests.
    qputenv("PATH", path);

    QCOMPARE(result, opened);
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    if (script.isEmpty())
        return;
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The leading 1 proves that the address arrived as one argument, although it contains a space,
    // quotes and a semicolon.
    QCOMPARE(recorded.readAll(), QByteArray("1\n") + QByteArray::fromStdString(address) + "\n");
}

QTEST_GUILESS_MAIN(TestLinuxHost)
#include "tst_linux_host.moc"
