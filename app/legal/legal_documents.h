#pragma once

// The legal information the app carries with it: the provider notice, the terms of use, the
// privacy notice and the open-source licences, with the texts of the first three, and the
// label's copyright notice. The label's identity comes from the build settings.

#include <QList>
#include <QString>

enum class LegalDocument { publisher, terms, privacy, licenses };

// All four, in the order the menus list them.
[[nodiscard]] const QList<LegalDocument> &legalDocuments();

// "Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen".
[[nodiscard]] QString legalDocumentTitle(LegalDocument document);

// A heading and its body; the body keeps its line breaks.
struct LegalSection
{
    QString heading;
    QString body;

    friend bool operator==(const LegalSection &, const LegalSection &) = default;
};

// The sections of a document in reading order; empty for `licenses`, which is the licence page.
[[nodiscard]] QList<LegalSection> legalSections(LegalDocument document);

// The operating system this build runs on, as the privacy notice names it.
[[nodiscard]] QString buildPlatformName();
// The privacy notice's paragraph on the connections the app makes: both hosts by name, or
// one host once when the catalog and the releases come from the same one.
[[nodiscard]] QString privacyConnectionsText(
    const QString &catalogHost, const QString &downloadsHost, const QString &platform);

// The label's copyright notice: the credits line and the licence page's legal line.
[[nodiscard]] QString copyrightNotice();

// The closing remark of the main menu, above the buttons for the documents.
[[nodiscard]] QString footerText();
