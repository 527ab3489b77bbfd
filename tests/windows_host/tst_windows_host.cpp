// The Windows host program, cross-built and run for real under Wine on an Xvfb display,
// against the stub engine library it is linked with here. The stub records every call in
// engine_calls.log beside the program and plays the steps of engine_script.txt once its
// first frame is drawn; a recording stand-in for the window manager's library shows the
// title-bar requests, and a browser stand-in registered for https shows the shell's calls.

#include "channel_reply.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

// Lets channel_data() put encoded messages into a test column. It stands outside the unnamed
// namespace because it specialises a Qt template.
Q_DECLARE_METATYPE(codec::Bytes)

namespace {

// What main() returns when Wine cannot start, so that a skipped run is read neither as passed nor
// as a plain failure.
constexpr int skipReturnCode = 77;
// Limit for one program under Wine, in milliseconds. A program still running after it is killed,
// and its Run comes back with `finished` false.
constexpr int runLimitMs = 60'000;

// Lets binary messages travel in the stub's text script: the bytes 7, 40 and 'o' become 07286f.
QByteArray hexOf(const codec::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex();
}

// A Unix path as Wine's drive Z: shows it.
QString windowsPath(const QString &path)
{
    // /tmp/x/bundle becomes Z:\tmp\x\bundle. The replacement is needed because
    // toNativeSeparators() leaves slashes as they are on a Unix host.
    return QStringLiteral("Z:") + QDir::toNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// What one program run left behind. `calls` is filled by collect() from the engine's log and stays
// empty for programs started through runProgram() alone.
struct Run
{
    int exitCode = -1;
    // True when the program started, ended within the limit and did not crash. The exit code says
    // something just in that case, so the tests look at this first.
    bool finished = false;
    QByteArray standardOutput;
    QByteArray standardError;
    QStringList calls;

    [[nodiscard]] QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : calls) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }
    // The position of the first line that starts with `prefix`, or -1.
    [[nodiscard]] qsizetype indexOf(const QString &prefix) const
    {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].startsWith(prefix))
                return i;
        }
        return -1;
    }
};

// One Wine prefix and one X display for the whole test run: booting a prefix takes a while,
// so the cases change registry values between runs instead.
class WineSession
{
public:
    // The server was told to stay without clients, so it has to be stopped here, before the
    // display. The two conditions are separate because start() can end after the display is up but
    // before the prefix is booted. The members go after this body, so the temporary folder with
    // the prefix is removed after the server was stopped.
    ~WineSession()
    {
        if (m_booted)
            wine(QStringLiteral("wineserver"), { QStringLiteral("-k") }, 30'000);
        if (m_display) {
            m_display->kill();
            m_display->waitForFinished(5'000);
        }
    }

    // Empty when Wine runs here; otherwise why it cannot start (the test is then skipped).
    // Throws for a broken test machine that should have what scripts/setup installs.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            return QStringLiteral("no wine on the program search path");
        if (!m_folder.isValid())
            throw std::runtime_error("no temporary folder");
        // Comes first because the display's name goes into the environment that wine() gives to
        // the processes it starts.
        startDisplay();
        m_environment = QProcessEnvironment::systemEnvironment();
        // A prefix inside the temporary folder, so the registry changes made here do not touch the
        // user's own Wine settings.
        m_environment.insert(QStringLiteral("WINEPREFIX"), m_folder.filePath(QStringLiteral("prefix")));
        m_environment.insert(QStringLiteral("DISPLAY"), m_displayName);
        // Silences Wine's own debug messages, which would otherwise mix with the program's error
        // output that failureExitsWithOne() searches.
        m_environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono or Gecko installers, no desktop menu entries of the prefix.
        m_environment.insert(
            QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
        // Without this, Wine could draw on the Wayland session of the machine and not on the
        // display started here.
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

        QProcess boot;
        // `boot` is passed in so that its error output can still be read for the reason. The exit
        // code is looked at only if the command ended normally.
        if (!wine(QStringLiteral("wineboot"), { QStringLiteral("-i") }, 180'000, &boot) || boot.exitCode() != 0)
            return QStringLiteral("wineboot failed: ") + QString::fromLocal8Bit(boot.readAllStandardError()).trimmed();
        // Set before the server is made persistent, so the destructor stops it whatever happens
        // from here on.
        m_booted = true;
        // Keep the server up between the runs of the cases.
        wine(QStringLiteral("wineserver"), { QStringLiteral("-p") }, 30'000);
        return {};
    }

    [[nodiscard]] QString folder() const { return m_folder.path(); }

    // `wine reg <arguments>`; true on success.
    bool reg(const QStringList &arguments)
    {
        QProcess process;
        return wine(QStringLiteral("wine"), QStringList { QStringLiteral("reg") } + arguments, 60'000, &process)
            && process.exitCode() == 0;
    }

    // /f overwrites an existing value without a question. Otherwise the command would ask and,
    // with nobody to answer, could sit there until its time limit.
    bool setDword(const QString &key, const QString &name, int value)
    {
        return reg({ QStringLiteral("add"), key, QStringLiteral("/v"), name, QStringLiteral("/t"),
            QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QString::number(value), QStringLiteral("/f") });
    }

    // /ve addresses the unnamed default value of the key, which is where a shell command is
    // stored. Without /t the type is a plain string.
    bool setDefault(const QString &key, const QString &text)
    {
        return reg(
            { QStringLiteral("add"), key, QStringLiteral("/ve"), QStringLiteral("/d"), text, QStringLiteral("/f") });
    }

    // Removes the value; a value that is not there already counts as removed.
    void deleteValue(const QString &key, const QString &name)
    {
        // The result is ignored on purpose: the command fails when the value is missing, and
        // missing is the state wanted.
        reg({ QStringLiteral("delete"), key, QStringLiteral("/v"), name, QStringLiteral("/f") });
    }

    // Runs a Windows program with `wine` from the session folder (not the program's).
    Run runProgram(const QString &program, const QStringList &arguments)
    {
        // Handed to wine() so that the output can be read after the program has ended. The working
        // directory is the session folder, while the host's data lies below the bundle, so the
        // host cannot find it through the working directory.
        QProcess process;
        Run run;
        run.finished = wine(QStringLiteral("wine"), QStringList { program } + arguments, runLimitMs, &process);
        run.exitCode = process.exitCode();
        run.standardOutput = process.readAllStandardOutput();
        run.standardError = process.readAllStandardError();
        return run;
    }

private:
    void startDisplay()
    {
        // A screen large enough for the window at 144 DPI; -displayfd picks a free display.
        m_display = std::make_unique<QProcess>();
        m_display->start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("2560x1600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_display->waitForStarted(10'000))
            throw std::runtime_error("Xvfb does not start (scripts/setup installs it)");
        QByteArray number;
        // The number may come in pieces, and the newline marks its end: "99\n" becomes the display
        // name :99. The wait also ends when nothing arrives for ten seconds or Xvfb stops, and the
        // check below then throws.
        while (!number.contains('\n') && m_display->waitForReadyRead(10'000))
            number += m_display->readAllStandardOutput();
        if (!number.contains('\n'))
            throw std::runtime_error("Xvfb names no display");
        m_displayName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    // Runs one command in the prepared environment and waits for it. True means that it started,
    // ended in time and did not crash; its exit code may still be an error, which is left to the
    // caller. Without `process` a local one is used and its output is dropped.
    bool wine(const QString &command, const QStringList &arguments, int limitMs, QProcess *process = nullptr)
    {
        QProcess local;
        QProcess &running = process ? *process : local;
        running.setProcessEnvironment(m_environment);
        running.setWorkingDirectory(m_folder.path());
        running.start(command, arguments);
        if (!running.waitForStarted(10'000))
            return false;
        if (!running.waitForFinished(limitMs)) {
            // Waited for after the kill, so that the QProcess is not destroyed while its child is
            // still running.
            running.kill();
            running.waitForFinished(5'000);
            return false;
        }
        return running.exitStatus() == QProcess::NormalExit;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_display;
    QString m_displayName;
    QProcessEnvironment m_environment;
    bool m_booted = false;
};

// A reply line is the word `reply`, a space and the bytes in hex. With nothing after the space the
// byte array is empty, and the channel cases expect that to mean notImplemented.
Outcome outcomeOfLine(const QString &replyLine)
{
    const QByteArray bytes = QByteArray::fromHex(replyLine.section(QLatin1Char(' '), 1).toLatin1());
    return outcomeOf(reinterpret_cast<const std::uint8_t *>(bytes.data()), std::size_t(bytes.size()));
}

// The registry places the cases change between runs: the app colour mode, the screen's DPI and the
// command that opens https addresses. init() puts all three back.
const QString themeKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString desktopKey = QStringLiteral("HKCU\\Control Panel\\Desktop");
const QString httpsHandlerKey = QStringLiteral("HKCR\\https\\shell\\open\\command");

} // namespace

class TestWindowsHost : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference, so the session has to outlive the test object; main() declares it first.
    explicit TestWindowsHost(WineSession &wine)
        : m_wine(wine)
    { }

private Q_SLOTS:
    void initTestCase();
    void init();

    void programAndResources();
    void hostPiecesCalledDirectly();
    void startUp_data();
    void startUp();
    void titleBarTheme_data();
    void titleBarTheme();
    void titleBarFollowsThemeChange();
    void dpiChangeMovesToSuggestedRectangle();
    void fontChangeReachesEngine();
    void failureExitsWithOne_data();
    void failureExitsWithOne();
    void channel_data();
    void channel();
    void commandLine_data();
    void commandLine();

private:
    // Runs the host in its bundle with the stub's script; the calls it recorded come back.
    Run runHost(const QStringList &script, const QStringList &arguments = {});
    // Runs it through the launcher, with the exact UTF-16 text after the program name.
    Run runHostWithCommandLine(const QString &tail, const QStringList &script);
    Run collect(Run run);
    void writeScript(const QStringList &script);
    [[nodiscard]] QStringList shellOpened() const;
    // The stub's screenshot of the window, kept as <name>.png for people to look at.
    void saveScreenshot(const QString &name) const;

    WineSession &m_wine;
    QString m_bundle;
    QString m_browser;
};

void TestWindowsHost::initTestCase()
{
    // The installed layout: the program, the engine and plugin libraries beside it, data/.
    m_bundle = m_wine.folder() + QStringLiteral("/bundle");
    m_browser = m_wine.folder() + QStringLiteral("/browser");
    QVERIFY(QDir().mkpath(m_bundle + QStringLiteral("/data/quillfen_assets")));
    QVERIFY(QDir().mkpath(m_browser));
    QVERIFY(QFile::copy(QStringLiteral(WINDOWS_HOST_PROGRAM), m_bundle + QStringLiteral("/quillfen.exe")));
    const QString helpers = QStringLiteral(WINDOWS_TEST_HELPERS);
    // The libraries have to lie beside the program because Windows looks for them in the program's
    // folder first. The two executables are helpers that are started from the same folder.
    for (const char *name : { "quillfen_engine.dll", "quillfen_audio_player_plugin.dll", "dwmapi.dll",
             "run_with_command_line.exe", "host_units.exe" })
        QVERIFY(QFile::copy(
            helpers + QLatin1Char('/') + QLatin1String(name), m_bundle + QLatin1Char('/') + QLatin1String(name)));
    QVERIFY(
        QFile::copy(helpers + QStringLiteral("/url_recorder.exe"), m_browser + QStringLiteral("/url_recorder.exe")));
    // Opening for writing creates them empty, and for the stub engine it is enough that they
    // exist. Without app.so the engine is not created, which failureExitsWithOne() uses.
    for (const char *name : { "data/app.so", "data/icudtl.dat" }) {
        QFile file(m_bundle + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Wine draws the title bar and frame itself (there is no window manager on the display),
    // so the screenshots show them.
    QVERIFY(
        m_wine.reg({ QStringLiteral("add"), QStringLiteral("HKCU\\Software\\Wine\\X11 Driver"), QStringLiteral("/v"),
            QStringLiteral("Decorated"), QStringLiteral("/d"), QStringLiteral("N"), QStringLiteral("/f") }));
    // The program under test loads the recording window manager library from its folder.
    QVERIFY(m_wine.reg({ QStringLiteral("add"),
        QStringLiteral("HKCU\\Software\\Wine\\AppDefaults\\quillfen.exe\\DllOverrides"), QStringLiteral("/v"),
        QStringLiteral("dwmapi"), QStringLiteral("/d"), QStringLiteral("native"), QStringLiteral("/f") }));
}

void TestWindowsHost::init()
{
    // Runs before each row, so what an earlier row changed does not reach the next one. 96 is the
    // unscaled DPI that the cases without a value of their own expect.
    QVERIFY(m_wine.setDword(desktopKey, QStringLiteral("LogPixels"), 96));
    // With the value missing, the host asks for no title bar colour at all, which startUp() relies
    // on when it expects no such request.
    m_wine.deleteValue(themeKey, QStringLiteral("AppsUseLightTheme"));
    // The program's path in quotes, then "%1", which the shell replaces with the address. Set for
    // each row because one channel row points it at a program that does not exist.
    QVERIFY(m_wine.setDefault(httpsHandlerKey,
        QLatin1Char('"') + windowsPath(m_browser + QStringLiteral("/url_recorder.exe")) + QStringLiteral("\" \"%1\"")));
    // The recorded addresses must belong to the current row alone.
    QFile::remove(m_browser + QStringLiteral("/shell_open.log"));
}

void TestWindowsHost::writeScript(const QStringList &script)
{
    QFile file(m_bundle + QStringLiteral("/engine_script.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script.join(QLatin1Char('\n')).toUtf8() + '\n');
    // A host that ended before it recorded anything would otherwise seem to have made the calls of
    // the run before.
    QFile::remove(m_bundle + QStringLiteral("/engine_calls.log"));
}

// Adds the log to a finished run. Without a log file `calls` stays empty, and the comparisons in
// the tests then fail with the missing lines.
Run TestWindowsHost::collect(Run run)
{
    QFile log(m_bundle + QStringLiteral("/engine_calls.log"));
    if (log.open(QIODevice::ReadOnly))
        run.calls = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

Run TestWindowsHost::runHost(const QStringList &script, const QStringList &arguments)
{
    // The script has to be in place before the program starts, and the log can be read after it
    // has ended; hence write, run, collect.
    writeScript(script);
    return collect(m_wine.runProgram(m_bundle + QStringLiteral("/quillfen.exe"), arguments));
}

Run TestWindowsHost::runHostWithCommandLine(const QString &tail, const QStringList &script)
{
    writeScript(script);
    // Four hex digits for each UTF-16 unit, because an unpaired surrogate has no valid UTF-8 form
    // and would not survive as a normal argument. An x followed by the unit DC00 is passed as
    // 0078dc00.
    QByteArray hex;
    for (const QChar unit : tail)
        hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
    return collect(
        m_wine.runProgram(m_bundle + QStringLiteral("/run_with_command_line.exe"), { QString::fromLatin1(hex) }));
}

QStringList TestWindowsHost::shellOpened() const
{
    QFile log(m_browser + QStringLiteral("/shell_open.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestWindowsHost::saveScreenshot(const QString &name) const
{
    const QImage shot(m_bundle + QStringLiteral("/screenshot.bmp"));
    // Stands before the folder is looked up, so a missing or unreadable picture fails the test
    // even when screenshots are not being kept.
    QVERIFY2(!shot.isNull(), "the stub took no screenshot");
    const QString folder = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void TestWindowsHost::programAndResources()
{
    QFile program(QStringLiteral(WINDOWS_HOST_PROGRAM));
    QVERIFY(program.open(QIODevice::ReadOnly));
    const QByteArray image = program.readAll();
    QVERIFY(image.startsWith("MZ"));
    // Two bytes, low one first: 64 86 gives 0x8664. The casts to quint8 keep a byte above 0x7f
    // from being extended with its sign and spoiling the upper bits.
    const auto read16 = [&](qsizetype at) { return quint16(quint8(image[at]) | quint8(image[at + 1]) << 8); };
    // A Windows program begins with a DOS header whose four bytes at 0x3c give the position of the
    // PE header. They are read as two halves, the lower one first, so 80 00 00 00 gives 0x80.
    const qsizetype header = qsizetype(read16(0x3c) | read16(0x3e) << 16);
    QCOMPARE(image.mid(header, 4), QByteArray("PE\0\0", 4));
    QCOMPARE(read16(header + 4), quint16(0x8664)); // x86-64
    // 4 bytes of signature and 20 bytes of file header come first, so the optional header starts
    // at 24. The subsystem below lies 68 bytes into it.
    QCOMPARE(read16(header + 24), quint16(0x20b)); // PE32+
    QCOMPARE(read16(header + 24 + 68), quint16(2)); // the Windows GUI subsystem

    const Run probe = m_wine.runProgram(QStringLiteral(WINDOWS_TEST_HELPERS "/resource_probe.exe"),
        { windowsPath(m_bundle + QStringLiteral("/quillfen.exe")) });
    QVERIFY(probe.finished);
    QCOMPARE(probe.exitCode, 0);
    QStringList printed = QString::fromUtf8(probe.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Windows programs end their lines with a carriage return as well, which would break the
    // comparison.
    for (QString &line : printed)
        line = line.trimmed();
    // The probe prints the manifest as its last line. It is taken off so that the rest can be
    // compared as one list, order included; an empty output has no last line to take.
    const QString manifest = printed.isEmpty() ? QString() : printed.takeLast();
    const QStringList expected {
        QStringLiteral("FileVersionNumbers=1.0.3.16"),
        QStringLiteral("CompanyName=") + QString::fromUtf8(LABEL_NAME),
        QStringLiteral("FileDescription=QUILLFEN"),
        QStringLiteral("FileVersion=1.0.3+16"),
        QStringLiteral("InternalName=quillfen"),
        QStringLiteral("LegalCopyright=") + QString::fromUtf8(LABEL_COPYRIGHT),
        QStringLiteral("OriginalFilename=quillfen.exe"),
        QStringLiteral("ProductName=QUILLFEN"),
        QStringLiteral("ProductVersion=1.0.3+16"),
        QStringLiteral("icon 16x16 bits=32"),
        QStringLiteral("icon 24x24 bits=32"),
        QStringLiteral("icon 32x32 bits=32"),
        QStringLiteral("icon 48x48 bits=32"),
        QStringLiteral("icon 64x64 bits=32"),
        QStringLiteral("icon 128x128 bits=32"),
        QStringLiteral("icon 256x256 bits=32"),
    };
    QCOMPARE(printed, expected);
    QVERIFY2(manifest.startsWith(QStringLiteral("manifest ")), qPrintable(manifest));
    // The manifest is searched for the parts that change how Windows treats the program: start
    // without elevation, scaling for each monitor, and a supported system.
    for (const char *part : { "<requestedExecutionLevel level=\"asInvoker\"", ">PerMonitorV2</dpiAwareness>",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>" })
        QVERIFY2(manifest.contains(QLatin1String(part)), part);
}

void TestWindowsHost::hostPiecesCalledDirectly()
{
    const Run run = m_wine.runProgram(m_bundle + QStringLiteral("/host_units.exe"), {});
    QVERIFY(run.finished);
    const QString output = QString::fromUtf8(run.standardOutput);
    QStringList passed;
    QStringList failed;
    // Whatever does not begin with PASS counts as failed, so a stray message fails the test as
    // well, and the whole output is then shown.
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        (line.startsWith(QStringLiteral("PASS ")) ? passed : failed) << line.trimmed();
    QVERIFY2(failed.isEmpty(), qPrintable(output));
    QCOMPARE(run.exitCode, 0);
    // An exact number notices a helper that skipped cases or stopped early. It has to be raised
    // when host_units gains a case.
    QCOMPARE(passed.size(), 26);
}

void TestWindowsHost::startUp_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("window");
    // Position 10, 10 and size 1280 x 720 at 96 DPI are the base, scaled by dpi / 96. At 120 the
    // factor is 1.25: 10 becomes 12.5, cut to 12, and the size 1600 x 900. At 144 it is 1.5: 15,
    // 15 and 1920 x 1080.
    QTest::addRow("96 dpi") << 96 << QRect(10, 10, 1280, 720);
    QTest::addRow("120 dpi: 12.5 truncated") << 120 << QRect(12, 12, 1600, 900);
    QTest::addRow("144 dpi") << 144 << QRect(15, 15, 1920, 1080);
}

void TestWindowsHost::startUp()
{
    QFETCH(int, dpi);
    QFETCH(QRect, window);
    QVERIFY(m_wine.setDword(desktopKey, QStringLiteral("LogPixels"), dpi));

    const Run run = runHost({ QStringLiteral("screenshot"), QStringLiteral("close") });
    QVERIFY2(run.finished, "the program did not end after its window was closed");
    saveScreenshot(QStringLiteral("windows_host_%1dpi").arg(dpi));
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(run.linesStartingWith(QStringLiteral("dpi_for_monitor")),
        QStringList { QStringLiteral("dpi_for_monitor %1").arg(dpi) });
    // The whole list is compared, so a second engine would fail here just as a wrong path would.
    QCOMPARE(run.linesStartingWith(QStringLiteral("engine_create")),
        QStringList { QStringLiteral("engine_create assets=data\\quillfen_assets icu=data\\icudtl.dat "
                                     "app=data\\app.so entry_point= flags=0 apartment=sta arguments=0") });

    // Created hidden, shown by the first frame.
    QCOMPARE(run.linesStartingWith(QStringLiteral("first_frame")),
        QStringList { QStringLiteral("first_frame visible_before=0 visible_after=1") });
    const QStringList geometry = run.linesStartingWith(QStringLiteral("geometry"));
    QCOMPARE(geometry.size(), 1);
    // Positions after the split: 0 is the word geometry, 1 to 4 the window, 5 to 8 the client
    // area, 9 to 12 the view, 13 the parent and 14 the focus.
    const QStringList fields = geometry.front().split(QLatin1Char(' '));
    QCOMPARE(fields.mid(1, 4).join(QLatin1Char(' ')),
        QStringLiteral("window=%1 %2 %3 %4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height()));
    // The view was made at the client size and fills the client area, with the focus.
    const QString client = fields.mid(5, 4).join(QLatin1Char(' '));
    QVERIFY2(client.startsWith(QStringLiteral("client=0 0 ")), qPrintable(client));
    // Drops the origin and keeps width and height, so "client=0 0 1264 681" would leave "1264
    // 681". The size depends on the frame Wine draws, so it is compared with the view and not with
    // a fixed number.
    const QString clientSize = client.section(QLatin1Char(' '), 2);
    QCOMPARE(fields.mid(9, 4).join(QLatin1Char(' ')), QStringLiteral("view=0 0 ") + clientSize);
    QCOMPARE(run.linesStartingWith(QStringLiteral("view_controller_create")),
        QStringList {
            QStringLiteral("view_controller_create width=%1 height=%2")
                .arg(clientSize.section(QLatin1Char(' '), 0, 0), clientSize.section(QLatin1Char(' '), 1, 1)) });
    QCOMPARE(fields.mid(13), (QStringList { QStringLiteral("parent=top"), QStringLiteral("focus=view") }));

    // The creation hook's order, then the close: the engine ends with the window.
    const QStringList order { QStringLiteral("engine_create"), QStringLiteral("view_controller_create"),
        QStringLiteral("plugin_registrar AudioPlayerPlugin"),
        QStringLiteral("audio_player_plugin_registered AudioPlayerPlugin"),
        QStringLiteral("set_callback quillfen/external_links"), QStringLiteral("set_next_frame_callback"),
        QStringLiteral("force_redraw"), QStringLiteral("first_frame"), QStringLiteral("post WM_CLOSE"),
        QStringLiteral("view_controller_destroy") };
    // Lies before the first possible index. indexOf() also gives -1 for a missing step, so a step
    // that is absent fails the comparison below just like one that comes too early.
    qsizetype previous = -1;
    for (const QString &step : order) {
        const qsizetype at = run.indexOf(step);
        QVERIFY2(at > previous,
            qPrintable(step + QStringLiteral(" out of order in:\n") + run.calls.join(QLatin1Char('\n'))));
        previous = at;
    }
    QCOMPARE(run.linesStartingWith(QStringLiteral("view_controller_destroy")).size(), 1);
    QVERIFY(run.linesStartingWith(QStringLiteral("reload_system_fonts")).isEmpty());
    QVERIFY(run.linesStartingWith(QStringLiteral("dwm_set_window_attribute")).isEmpty());
}

void TestWindowsHost::titleBarTheme_data()
{
    // The registry value and the request are opposites: 0, no light theme, asks for value=1, and 1
    // asks for value=0. -1 is not written to the registry but stands for a missing value.
    QTest::addColumn<int>("appsUseLightTheme");
    QTest::addColumn<QStringList>("requests");
    QTest::addRow("dark app mode") << 0 << QStringList { QStringLiteral("dwm_set_window_attribute 20 size=4 value=1") };
    QTest::addRow("light app mode") << 1
                                    << QStringList { QStringLiteral("dwm_set_window_attribute 20 size=4 value=0") };
    QTest::addRow("no app mode in the registry") << -1 << QStringList {};
}

void TestWindowsHost::titleBarTheme()
{
    QFETCH(int, appsUseLightTheme);
    QFETCH(QStringList, requests);
    // Nothing to do for -1, since init() has already removed the value.
    if (appsUseLightTheme >= 0)
        QVERIFY(m_wine.setDword(themeKey, QStringLiteral("AppsUseLightTheme"), appsUseLightTheme));

    const Run run = runHost({ QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.linesStartingWith(QStringLiteral("dwm_set_window_attribute")), requests);
    // Asked for before the engine starts, on the new window.
    if (!requests.isEmpty())
        QVERIFY(run.indexOf(QStringLiteral("dwm_set_window_attribute")) < run.indexOf(QStringLiteral("engine_create")));
}

void TestWindowsHost::titleBarFollowsThemeChange()
{
    QVERIFY(m_wine.setDword(themeKey, QStringLiteral("AppsUseLightTheme"), 1));
    // Started in light mode, so the first request is value=0. The colorization step then has to
    // bring the second request, value=1, while the window is open.
    const Run run = runHost({ QStringLiteral("colorization 0"), QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.linesStartingWith(QStringLiteral("dwm_set_window_attribute")),
        (QStringList { QStringLiteral("dwm_set_window_attribute 20 size=4 value=0"),
            QStringLiteral("dwm_set_window_attribute 20 size=4 value=1") }));
    // Searched from the end for the whole line, because the request that counts is the one made
    // after the message arrived.
    QVERIFY(run.indexOf(QStringLiteral("send WM_DWMCOLORIZATIONCOLORCHANGED"))
        < run.calls.lastIndexOf(QStringLiteral("dwm_set_window_attribute 20 size=4 value=1")));
}

void TestWindowsHost::dpiChangeMovesToSuggestedRectangle()
{
    // The new DPI, then the suggested window: position 100, 50 and size 900 x 700. That is no
    // scaled form of the starting size, so the host has to take the rectangle as given and cannot
    // pass by computing its own.
    const Run run = runHost({ QStringLiteral("dpichanged 144 100 50 900 700"), QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QStringList geometry = run.linesStartingWith(QStringLiteral("geometry"));
    // A run without a DPI step records one geometry line, as startUp() shows. The second comes
    // from the change, which is why the last line is the one examined.
    QCOMPARE(geometry.size(), 2);
    const QStringList fields = geometry.back().split(QLatin1Char(' '));
    QCOMPARE(fields.mid(1, 4).join(QLatin1Char(' ')), QStringLiteral("window=100 50 900 700"));
    // The content follows the new client area.
    const QString clientSize = fields.mid(5, 4).join(QLatin1Char(' ')).section(QLatin1Char(' '), 2);
    QCOMPARE(fields.mid(9, 4).join(QLatin1Char(' ')), QStringLiteral("view=0 0 ") + clientSize);
}

void TestWindowsHost::fontChangeReachesEngine()
{
    const Run run = runHost({ QStringLiteral("fontchange"), QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.linesStartingWith(QStringLiteral("reload_system_fonts")).size(), 1);
    // Offered to the engine first, then the reload.
    const qsizetype sent = run.indexOf(QStringLiteral("send WM_FONTCHANGE"));
    // Needed before the two lines below: with -1 they would look at the first lines of the log.
    // value() itself gives an empty text past the end.
    QVERIFY(sent >= 0);
    QCOMPARE(run.calls.value(sent + 1), QStringLiteral("offered WM_FONTCHANGE"));
    QCOMPARE(run.calls.value(sent + 2), QStringLiteral("reload_system_fonts"));
}

void TestWindowsHost::failureExitsWithOne_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("removeAppLibrary");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("standardError");
    QTest::addRow("engine cannot be created")
        << QStringLiteral("fail engine") << false << QStringLiteral("engine_create failed") << QString();
    // Fails through the missing file and not through the script, whose first line is blank here.
    // An empty error text in a row means that the error output is not examined.
    QTest::addRow("no app library in data") << QString() << true << QStringLiteral("engine_create failed") << QString();
    QTest::addRow("view cannot be created")
        << QStringLiteral("fail view") << false << QStringLiteral("view_controller_create failed")
        << QStringLiteral("Failed to create view controller.");
}

void TestWindowsHost::failureExitsWithOne()
{
    QFETCH(QString, step);
    QFETCH(bool, removeAppLibrary);
    QFETCH(QString, failure);
    QFETCH(QString, standardError);
    const QString appLibrary = m_bundle + QStringLiteral("/data/app.so");
    if (removeAppLibrary)
        QVERIFY(QFile::remove(appLibrary));
    const Run run = runHost({ step, QStringLiteral("close") });
    // Put back before the first check, because a failing check leaves the function at once and the
    // later cases would then run without the file.
    if (removeAppLibrary) {
        QFile file(appLibrary);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY2(run.finished, "the program did not end by itself");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.linesStartingWith(failure).size(), 1);
    // Nothing after the failure: no plugin, no channel, never shown.
    QVERIFY(run.linesStartingWith(QStringLiteral("plugin_registrar")).isEmpty());
    QVERIFY(run.linesStartingWith(QStringLiteral("set_callback")).isEmpty());
    QVERIFY(run.linesStartingWith(QStringLiteral("first_frame")).isEmpty());
    // Searched for and not compared as a whole, so other text in the error output does no harm.
    if (!standardError.isEmpty())
        QVERIFY2(run.standardError.contains(standardError.toUtf8()), run.standardError.constData());
}

void TestWindowsHost::channel_data()
{
    QTest::addColumn<codec::Bytes>("message");
    QTest::addColumn<bool>("browserRegistered");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("opened");
    // Keeps the columns in one order for all rows. The outcome is stored as an int because its
    // column is declared so, and channel() converts the reply in the same way.
    const auto row = [](const char *name, codec::Bytes message, bool registered, Outcome expected, QStringList opened) {
        QTest::addRow("%s", name) << std::move(message) << registered << int(expected) << std::move(opened);
    };
    // The browser has to get the address unchanged: the & must not split it and %20 must stay
    // encoded.
    row("https address of a web page", methodCall("openUrl", "https://www.example.org/post?id=1&x=%20"), true,
        Outcome::success, { QStringLiteral("https://www.example.org/post?id=1&x=%20") });
    row("scheme in capitals", methodCall("openUrl", "HTTPS://www.example.org/"), true, Outcome::invalidUrl, {});
    // The scheme is matched as written, in small letters, and nothing has to follow it, so this
    // shortest form is passed on.
    row("exactly the scheme", methodCall("openUrl", "https://"), true, Outcome::success,
        { QStringLiteral("https://") });
    row("plain http", methodCall("openUrl", "http://www.example.org/"), true, Outcome::invalidUrl, {});
    row("a number", methodCall("openUrl", std::int32_t(8)), true, Outcome::invalidUrl, {});
    row("method in other letter case", methodCall("openURL", "https://www.example.org/"), true, Outcome::notImplemented,
        {});
    row("bytes that are no method call", codec::Bytes { 7, 40, 'o' }, true, Outcome::notImplemented, {});
    // The address is acceptable here, so the failure has to come from the start of the browser and
    // be reported as such.
    row("the shell cannot start the browser", methodCall("openUrl", "https://www.example.org/"), false,
        Outcome::openFailed, {});
}

void TestWindowsHost::channel()
{
    QFETCH(codec::Bytes, message);
    QFETCH(bool, browserRegistered);
    QFETCH(int, expected);
    QFETCH(QStringList, opened);
    // Overwrites what init() registered for this row with a path that does not exist; init()
    // restores it before the next one.
    if (!browserRegistered)
        QVERIFY(m_wine.setDefault(httpsHandlerKey, QStringLiteral("\"Z:\\no\\such\\browser.exe\" \"%1\"")));

    const Run run = runHost({ QStringLiteral("call quillfen/external_links ") + QString::fromLatin1(hexOf(message)),
        QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QStringList replies = run.linesStartingWith(QStringLiteral("reply"));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(int(outcomeOfLine(replies.front())), expected);
    // A call that is not implemented gets a reply without content, so nothing may follow the
    // space.
    if (expected == int(Outcome::notImplemented))
        QCOMPARE(replies.front(), QStringLiteral("reply "));
    // The shell waits for the browser stand-in to start, so its line is there by now.
    QCOMPARE(shellOpened(), opened);
}

void TestWindowsHost::commandLine_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addRow("no arguments") << QString() << QList<QByteArray> {};
    QTest::addRow("a plain and a quoted argument with a space")
        << QStringLiteral("plain \"with space\"") << QList<QByteArray> { "plain", "with space" };
    // An argument holding an unpaired surrogate arrives as an empty text, not dropped, so `after`
    // is still the third argument.
    QTest::addRow("an unpaired surrogate keeps its place as an empty text")
        << (QStringLiteral("before ") + QChar(0xD800) + QStringLiteral(" after"))
        << QList<QByteArray> { "before", "", "after" };
    // One bad unit empties the whole argument: x, the surrogate and y form a single word and
    // arrive as one empty text, while z after the space is unharmed.
    QTest::addRow("a low surrogate inside an argument")
        << (QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y z")) << QList<QByteArray> { "", "z" };
    QTest::addRow("letters beyond ASCII and a surrogate pair")
        << QStringLiteral("Grüße \"Über 𝄞\"") << QList<QByteArray> { "Grüße", "Über 𝄞" };
    // The text is a\\"b c" \"d. Two backslashes before a quote give one backslash and let the
    // quote open a quoted part, so the first argument is a\b c. A single backslash makes the next
    // quote a plain character, so the second is "d.
    QTest::addRow("quotes and backslashes by the shell's rules")
        << QStringLiteral("a\\\\\"b c\" \\\"d") << QList<QByteArray> { "a\\b c", "\"d" };
}

void TestWindowsHost::commandLine()
{
    QFETCH(QString, tail);
    QFETCH(QList<QByteArray>, arguments);
    const Run run = runHostWithCommandLine(tail, { QStringLiteral("close") });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QStringList created = run.linesStartingWith(QStringLiteral("engine_create"));
    QCOMPARE(created.size(), 1);
    // The count stands at the end of the line. It is checked apart from the contents, since an
    // empty argument is easy to lose.
    QVERIFY2(
        created.front().endsWith(QStringLiteral(" arguments=%1").arg(arguments.size())), qPrintable(created.front()));
    // The first two fields of an argument line are skipped and the rest is decoded from hex to
    // UTF-8 bytes. An empty argument has no digits and gives an empty entry, which keeps its place
    // in the list.
    QList<QByteArray> received;
    for (const QString &line : run.linesStartingWith(QStringLiteral("argument ")))
        received << QByteArray::fromHex(line.section(QLatin1Char(' '), 2).toLatin1());
    QCOMPARE(received, arguments);
}

int main(int argc, char **argv)
{
    // Declared before the session and the test, so it is destroyed after both; the session still
    // runs processes in its destructor.
    QCoreApplication application(argc, argv);
    WineSession wine;
    try {
        const QString reason = wine.start();
        if (!reason.isEmpty()) {
            std::printf("SKIP: Wine cannot start here: %s\n", qPrintable(reason));
            return skipReturnCode;
        }
    } catch (const std::exception &error) {
        std::printf("FAIL: %s\n", error.what());
        return 1;
    }
    TestWindowsHost test(wine);
    // The test framework's result, 0 when nothing failed, becomes the exit code. The usual test
    // macro would not do here, since the test class needs the session and a missing Wine needs its
    // own exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_host.moc"
