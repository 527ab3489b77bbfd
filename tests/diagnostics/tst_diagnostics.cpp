/*
 * Checks what a logged diagnostic looks like, with a capture in place and on its way to the
 * console. Three tests hold a testsupport::DiagnosticCapture as a local, so it is gone when the
 * slot returns, and compare its lines. The last one holds none and installs its own Qt message
 * handler instead, which fills a static list. That list outlives the test, so it is cleared before
 * use.
 */
#include "diagnostic_capture.h"
#include "diagnostics.h"
#include "errors.h"
#include "stack_trace.h"

#include <QLoggingCategory>
#include <QTest>

#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcTest, "quillfen.test")

struct ConsoleLine
{
    QtMsgType type;
    QString category;
    QString text;
};

// A Qt message handler is a plain function pointer with no user argument, so the handler and the
// test meet in this static list.
QList<ConsoleLine> &consoleLines()
{
    static QList<ConsoleLine> lines;
    return lines;
}

void collectConsoleLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    consoleLines().append({ type, QString::fromUtf8(context.category), text });
}

// Kept out of line, so that the frame that raises stays a frame of its own.
[[gnu::noinline]] void raiseFormatError()
{
    throw FormatError(QStringLiteral("kaputt"));
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineWithTheErrorsText()
    {
        testsupport::DiagnosticCapture log;
        logDiagnostic(lcTest(), QStringLiteral("Katalog konnte nicht gespeichert werden: "),
            FileSystemError(QStringLiteral("Schreiben fehlgeschlagen"), QStringLiteral("/x/y")));
        QCOMPARE(log.lines(),
            QStringList {
                QStringLiteral("Katalog konnte nicht gespeichert werden: Schreiben fehlgeschlagen, Pfad = '/x/y'") });
    }

    void stackOfTheRaiseTravelsWithTheError()
    {
        // The copy carries the error out of the catch block, where the reference would end.
        std::optional<FormatError> caught;
        try {
            raiseFormatError();
        } catch (const FormatError &error) {
            caught = error;
        }
        QVERIFY(caught);
        const StackTrace &trace = caught->stackTrace();
        QVERIFY(!trace.isEmpty());
        const QStringList frames = trace.toString().split(u'\n');
        QVERIFY(frames.size() > 3);
        QVERIFY2(frames.constFirst().startsWith(QStringLiteral("#0 ")), qPrintable(frames.constFirst()));
        QVERIFY(frames.constFirst().contains(QStringLiteral(" [0x")));

        // A copy keeps the stack where the error was raised, not where it was copied.
        const FormatError copy = *caught;
        QCOMPARE(copy.stackTrace().toString(), trace.toString());

        testsupport::DiagnosticCapture log;
        logDiagnosticWithStack(lcTest(), QStringLiteral("EPUB konnte nicht geöffnet werden: "), *caught);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(
            log.lines().constFirst(), QStringLiteral("EPUB konnte nicht geöffnet werden: kaputt\n") + trace.toString());
    }

    void otherErrorsGetTheStackWhereTheyAreLogged()
    {
        testsupport::DiagnosticCapture log;
        logDiagnosticWithStack(
            lcTest(), QStringLiteral("EPUB konnte nicht geöffnet werden: "), std::runtime_error("bad"));
        // Message and stack arrive as one entry, although the text spans several lines.
        QCOMPARE(log.lines().size(), 1);
        // Frames differ from build to build, so the comparison stops at the mark of the first one.
        QVERIFY(log.lines().constFirst().startsWith(QStringLiteral("EPUB konnte nicht geöffnet werden: bad\n#0 ")));
    }

    // Without a sink the line goes to the console under the subsystem's category, as it is;
    // a logging rule that turns the category off silences it.
    void consoleLineUnderTheSubsystemsCategory()
    {
        consoleLines().clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectConsoleLine);
        logDiagnostic(lcTest(), QStringLiteral("Katalog konnte nicht gespeichert werden: "), QStringLiteral("voll"));
        // The rule switches off the debug level, which is the level the type check below expects.
        // Of the two calls, "voll" therefore arrives and "still" does not.
        QLoggingCategory::setFilterRules(QStringLiteral("quillfen.test.debug=false"));
        logDiagnostic(lcTest(), QStringLiteral("Katalog konnte nicht gespeichert werden: "), QStringLiteral("still"));
        QLoggingCategory::setFilterRules({});
        // Rules and handler are put back before the comparisons, because a failing QCOMPARE
        // returns from the slot at once and would leave both in force for whatever runs next.
        qInstallMessageHandler(previous);

        QCOMPARE(consoleLines().size(), 1);
        QCOMPARE(consoleLines().constFirst().type, QtDebugMsg);
        QCOMPARE(consoleLines().constFirst().category, QStringLiteral("quillfen.test"));
        QCOMPARE(consoleLines().constFirst().text, QStringLiteral("Katalog konnte nicht gespeichert werden: voll"));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
