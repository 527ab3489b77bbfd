#pragma once

// The TLS trust of the app: every connection of it (HTTP client, pictures, playback) verifies
// its peer against the system's CA certificates plus those the build adds for a staging site
// (the build setting QUILLFEN_EXTRA_CA_FILE). The process's and the system's defaults are never
// changed.

#include <QByteArray>
#include <QSslConfiguration>

// `base` trusting, in addition to its own CA certificates (the system's when it names none),
// the certificates of the PEM text; everything else of `base` stays.
[[nodiscard]] QSslConfiguration trustingExtraCertificates(QSslConfiguration base, const QByteArray &pem);

// The configuration for the app's connections: Qt's default when the build adds no CA, else
// that default trusting the build's CA certificates as well.
[[nodiscard]] QSslConfiguration appTlsConfiguration();
