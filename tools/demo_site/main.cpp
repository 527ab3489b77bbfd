// The demo catalog site: a loopback HTTPS server with the label's demo content, for
// `scripts/demo`, the end-to-end test and trying the screens by hand.

#include "demo_content.h"
#include "demo_server.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// A failure travels as an exception to main, which prints it and exits with 1.
QByteArray readOrThrow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QSslConfiguration serverConfiguration(const QString &certificateFolder)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslCertificate certificate(readOrThrow(certificateFolder + QStringLiteral("/server.pem")));
    const QSslKey key(readOrThrow(certificateFolder + QStringLiteral("/server.key")), QSsl::Rsa);
    // Neither constructor reports bad input, so text that is no PEM, or a key that is not RSA,
    // shows up only as a null object here.
    if (certificate.isNull() || key.isNull())
        throw std::runtime_error("no usable certificate and key in " + certificateFolder.toStdString());
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The server does not ask its clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

int main(int argc, char *argv[])
{
    // The pictures are drawn with fonts, which need a platform; the site shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("QUILLFEN demo catalog site on 127.0.0.1 over HTTPS"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption certificates(QStringLiteral("certificates"),
        QStringLiteral("Folder with server.pem and server.key."), QStringLiteral("folder"));
    const QCommandLineOption audio(
        QStringLiteral("audio"), QStringLiteral("Folder with the demo MP3 files."), QStringLiteral("folder"));
    const QCommandLineOption release(QStringLiteral("release"),
        QStringLiteral("Version the release manifest announces."), QStringLiteral("version"));
    const QCommandLineOption exitWithInput(
        QStringLiteral("exit-with-input"), QStringLiteral("Stop when standard input ends (the caller is gone)."));
    parser.addOptions({ port, certificates, audio, release, exitWithInput });
    parser.process(app);
    if (!parser.isSet(certificates) || !parser.isSet(audio) || !parser.isSet(release)) {
        std::fputs("quillfen_demo_site: --certificates, --audio and --release are required\n", stderr);
        return 2;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fputs("quillfen_demo_site: --port needs a number from 0 to 65535\n", stderr);
        return 2;
    }

    try {
        // Addresses in the content carry the port, so the site listens first (on a port of
        // the system's choice for 0) and gets its content once the port is known; nothing is
        // served before the address below is printed.
        DemoServer server(DemoContent {}, serverConfiguration(parser.value(certificates)));
        if (!server.listen(QHostAddress::LocalHost, quint16(portNumber))) {
            std::fprintf(stderr, "quillfen_demo_site: cannot listen on 127.0.0.1:%u: %s\n", portNumber,
                qPrintable(server.errorString()));
            return 1;
        }
        const QString origin = QStringLiteral("https://localhost:%1").arg(server.port());
        server.setContent(buildDemoContent(origin, parser.value(audio), parser.value(release)));
        std::printf("QUILLFEN demo site: %s/\n", qPrintable(origin));
        std::fflush(stdout);
        // A test that dies leaves no site behind holding the port.
        std::unique_ptr<QSocketNotifier> input;
        if (parser.isSet(exitWithInput)) {
            input = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
            QObject::connect(input.get(), &QSocketNotifier::activated, &app, [&input] {
                char byte = 0;
                if (::read(0, &byte, 1) <= 0) {
                    input->setEnabled(false);
                    QCoreApplication::quit();
                }
            });
        }
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quillfen_demo_site: %s\n", error.what());
        return 1;
    }
}
