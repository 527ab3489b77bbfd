#include "tls_trust.h"

#include "build_settings.h"

#include <QSslCertificate>

QSslConfiguration trustingExtraCertificates(QSslConfiguration base, const QByteArray &pem)
{
    const QList<QSslCertificate> extra = QSslCertificate::fromData(pem, QSsl::Pem);
    if (extra.isEmpty())
        return base;
    // Qt may leave the list empty and look the system's certificates up on demand; a list of
    // our own ends that, so it has to name the system's certificates itself.
    QList<QSslCertificate> certificates = base.caCertificates();
    if (certificates.isEmpty())
        certificates = QSslConfiguration::systemCaCertificates();
    certificates += extra;
    base.setCaCertificates(certificates);
    return base;
}

QSslConfiguration appTlsConfiguration()
{
    // A build without extra certificates follows the process's default as it is at each call.
    static const QByteArray pem = BuildSettings::extraCaCertificates();
    if (pem.isEmpty())
        return QSslConfiguration::defaultConfiguration();
    static const QSslConfiguration configuration
        = trustingExtraCertificates(QSslConfiguration::defaultConfiguration(), pem);
    return configuration;
}
