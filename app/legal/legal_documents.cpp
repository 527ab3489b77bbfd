/*
 * Builds the German legal texts in memory, mixing fixed wording with the label's details and hosts
 * from the build settings. legalSections() picks the builder for a document, and its list is made
 * anew on each call; only the order of the documents is kept. The privacy builder gets its
 * paragraph on connections from privacyConnectionsText(), which takes hosts and platform as
 * arguments and so reads no setting itself. Section bodies are plain text;
 * LegalTexts::bodyMarkup() is what escapes them and turns their line breaks into markup.
 */
#include "legal_documents.h"

#include "build_settings.h"

#include <QStringList>

namespace {

QString lines(const QStringList &parts)
{
    // An empty part still gets its own line, so a build setting left empty shows as a blank line
    // in the address block.
    return parts.join(QLatin1Char('\n'));
}

QList<LegalSection> publisherSections()
{
    return {
        { QStringLiteral("Anbieter"),
            lines({ BuildSettings::labelName(), BuildSettings::labelPerson(), BuildSettings::labelStreet(),
                BuildSettings::labelCity(), BuildSettings::labelCountry(), BuildSettings::labelEmail() }) },
        { QStringLiteral("Redaktionelle Verantwortung"),
            QStringLiteral("Verantwortlich für journalistisch-redaktionelle Inhalte nach § 18 Abs. 2 MStV ist %1, "
                           "Anschrift wie oben.")
                .arg(BuildSettings::labelPerson()) },
    };
}

QList<LegalSection> termsSections()
{
    return {
        { QStringLiteral("Mediathek"),
            QStringLiteral(
                "Die QUILLFEN-App stellt kostenlos freigegebene Bücher und weitere Medien zur persönlichen "
                "Nutzung bereit. Heruntergeladene E-Books können auf diesem Gerät offline gelesen werden.") },
        { QStringLiteral("Rechte an den Inhalten"),
            QStringLiteral("Für jedes Werk gelten die Hinweise im Buch oder am jeweiligen Medium. Erlaubnisse zur "
                           "Weitergabe und gesetzliche Nutzungsbefugnisse gelten weiterhin. Aus der kostenlosen "
                           "Bereitstellung folgt keine Erlaubnis zur Bearbeitung, kommerziellen Nutzung oder "
                           "öffentlichen Wiedergabe.") },
        { QStringLiteral("Entwicklungsstand"),
            QStringLiteral("Die App befindet sich im Aufbau. Funktionen und Inhalte können sich ändern. Gesetzliche "
                           "Rechte bleiben unberührt.") },
    };
}

QList<LegalSection> privacySections()
{
    // These sentences state what the app stores and sends; a change to its storage, accounts or
    // embedded players has to be matched here.
    return {
        { QStringLiteral("Verantwortlicher"),
            lines({ BuildSettings::labelPerson(), BuildSettings::labelStreet(), BuildSettings::labelCity(),
                BuildSettings::labelCountry(), BuildSettings::labelEmail() }) },
        { QStringLiteral("Verbindungen zu QUILLFEN"),
            privacyConnectionsText(BuildSettings::catalogHost(), BuildSettings::downloadsHost(), buildPlatformName()) },
        { QStringLiteral("Speicherung auf diesem Gerät"),
            QStringLiteral("Die App speichert E-Books, zuletzt abgerufene Katalogdaten und den Lesestand im lokalen "
                           "QUILLFEN-Benutzerordner. Der Lesestand wird nicht an QUILLFEN übermittelt. Ein Nutzerkonto "
                           "und eine Verhaltensanalyse sind in diesem Stand nicht eingebaut.") },
        { QStringLiteral("Externe Links"),
            QStringLiteral("Klickst du auf einen externen Link, öffnet sich die Zielseite im Standardbrowser. Für die "
                           "Verarbeitung durch den jeweiligen Anbieter gilt dessen Datenschutzerklärung. YouTube und "
                           "Instagram werden in der App nicht eingebettet.") },
        { QStringLiteral("Deine Rechte"),
            QStringLiteral("Du kannst dich an den Verantwortlichen wenden und unter den gesetzlichen Voraussetzungen "
                           "Auskunft, Berichtigung, Löschung, Einschränkung oder Datenübertragbarkeit verlangen. Einer "
                           "Verarbeitung auf Grundlage berechtigter Interessen kannst du nach Art. 21 DSGVO "
                           "widersprechen. Du hast außerdem das Recht, dich bei einer Datenschutzaufsichtsbehörde zu "
                           "beschweren.") },
    };
}

} // namespace

// Decided at compile time by a macro from Qt's headers; a build for anything but Windows names
// itself Linux.
QString buildPlatformName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

QString privacyConnectionsText(const QString &catalogHost, const QString &downloadsHost, const QString &platform)
{
    // A staging build may serve the catalog and the releases from one host: it is named once.
    const bool oneHost = catalogHost.compare(downloadsHost, Qt::CaseInsensitive) == 0;
    // Host names compare without regard to case, so "alpha" and "ALPHA" count as one and give
    // "erhält der Server alpha", in the catalog host's spelling; "alpha" and "beta" give "erhalten
    // die Server alpha und beta".
    const QString receivers = oneHost ? QStringLiteral("erhält der Server %1").arg(catalogHost)
                                      : QStringLiteral("erhalten die Server %1 und %2").arg(catalogHost, downloadsHost);
    // Opens the sentence after the one naming the hosts, and follows the same flag so that
    // singular and plural agree across both.
    const QString logs = oneHost ? QStringLiteral("Der Server kann") : QStringLiteral("Die Server können");
    // The three values go in with one arg() call, which fills all places in a single pass; chained
    // calls would also replace a "%2" that an earlier value brought along.
    return QStringLiteral(
        "Die App ruft beim Start und beim Aktualisieren den öffentlichen Katalog ab, prüft beim Start "
        "unter %1 außerdem, ob eine neue Programmversion vorliegt, und lädt Cover und E-Books "
        "bei Bedarf. Dabei %2 die IP-Adresse, den Zeitpunkt und technische Angaben zu jeder Anfrage. "
        "%3 diese Daten in Zugriffsprotokollen verarbeiten, um die Inhalte auszuliefern, Fehler zu "
        "beheben und Missbrauch abzuwehren. Rechtsgrundlage ist Art. 6 Abs. 1 lit. f DSGVO; das "
        "berechtigte Interesse liegt in einem sicheren und zuverlässigen Betrieb. Protokolldaten "
        "werden so lange gespeichert, wie es ihr Zweck und gesetzliche Pflichten erfordern.")
        .arg(platform, receivers, logs);
}

const QList<LegalDocument> &legalDocuments()
{
    // Built on the first call and kept for the process, so the returned reference stays valid.
    // LegalTexts also checks numbers against this list: a document added to the enum but not here
    // would be unknown to it.
    static const QList<LegalDocument> all { LegalDocument::publisher, LegalDocument::terms, LegalDocument::privacy,
        LegalDocument::licenses };
    return all;
}

QString legalDocumentTitle(LegalDocument document)
{
    // Without a default branch the compiler can warn when a new enumerator has no title.
    switch (document) {
    case LegalDocument::publisher:
        return QStringLiteral("Impressum");
    case LegalDocument::terms:
        return QStringLiteral("Nutzungsbedingungen");
    case LegalDocument::privacy:
        return QStringLiteral("Datenschutz");
    case LegalDocument::licenses:
        return QStringLiteral("Open-Source-Lizenzen");
    }
    // Reached only by a value outside the enum, which is undefined behaviour here; LegalTexts
    // therefore passes its numbers through documentOf() first.
    Q_UNREACHABLE();
    return {};
}

QList<LegalSection> legalSections(LegalDocument document)
{
    switch (document) {
    case LegalDocument::publisher:
        return publisherSections();
    case LegalDocument::terms:
        return termsSections();
    case LegalDocument::privacy:
        return privacySections();
    case LegalDocument::licenses:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QString copyrightNotice()
{
    return BuildSettings::copyright();
}

QString footerText()
{
    return QStringLiteral("Die App befindet sich im Aufbau. Neue App-Versionen können in kurzen Abständen erscheinen.");
}
