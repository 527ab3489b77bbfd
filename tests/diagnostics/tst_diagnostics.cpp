/*
 * Checks what the diagnostic log functions write and which stack trace goes with an error. The
 * tests log an error while a capture is in place and compare the captured lines with the expected
 * text. A FormatError brings the stack from the place where it was raised, while a plain standard
 * exception gets the one from the place where it is logged.
 */
#include "diagnostic_capture.h"
#include "diagnostics.h"
#include "errors.h"
#include "stack_trace.h"

#include <QTest>

#include <stdexcept>

namespace {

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
        logDiagnostic(QStringLiteral("Katalog konnte nicht gespeichert werden: "),
                      FileSystemError(QStringLiteral("Schreiben fehlgeschlagen"), QStringLiteral("/x/y")));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("Katalog konnte nicht gespeichert werden: Schreiben fehlgeschlagen, Pfad = '/x/y'")});
    }

    void stackOfTheRaiseTravelsWithTheError()
    {
        // A copy in the optional outlives the handler, so the trace can be examined after the
        // thrown object is gone.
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
        logDiagnosticWithStack(QStringLiteral("EPUB konnte nicht geöffnet werden: "), *caught);
        // Message and stack form one log entry with newlines inside it, so the count is 1 although
        // the text spans several frames.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().constFirst(),
                 QStringLiteral("EPUB konnte nicht geöffnet werden: kaputt\n") + trace.toString());
    }

    void otherErrorsGetTheStackWhereTheyAreLogged()
    {
        testsupport::DiagnosticCapture log;
        logDiagnosticWithStack(QStringLiteral("EPUB konnte nicht geöffnet werden: "), std::runtime_error("bad"));
        QCOMPARE(log.lines().size(), 1);
        // Nothing after the first frame's number is compared, because the frames depend on the
        // call path to the log function.
        QVERIFY(log.lines().constFirst().startsWith(QStringLiteral("EPUB konnte nicht geöffnet werden: bad\n#0 ")));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
