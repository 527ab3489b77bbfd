/*
 * Translates between the document numbers QML holds and the LegalDocument values behind them.
 * Methods that take a number resolve it through documentOf(), so an unknown one ends in an empty
 * title, no sections or false. The class keeps no state of its own.
 */
#include "legal_texts.h"

#include <QVariantMap>

#include <optional>

namespace {

std::optional<LegalDocument> documentOf(int number)
{
    // Compares numbers instead of casting the argument, so an invalid enum value never comes into
    // being.
    for (LegalDocument document : legalDocuments()) {
        if (static_cast<int>(document) == number)
            return document;
    }
    return std::nullopt;
}

} // namespace

LegalTexts::LegalTexts(QObject *parent)
    : QObject(parent)
{ }

QVariantList LegalTexts::documents()
{
    QVariantList numbers;
    for (LegalDocument document : legalDocuments())
        numbers.append(static_cast<int>(document));
    return numbers;
}

QString LegalTexts::menuToolTip()
{
    return QStringLiteral("Rechtliches");
}

QString LegalTexts::applicationName()
{
    return QStringLiteral("QUILLFEN");
}

QString LegalTexts::title(int document)
{
    const std::optional<LegalDocument> known = documentOf(document);
    return known ? legalDocumentTitle(*known) : QString();
}

QVariantList LegalTexts::sections(int document)
{
    const std::optional<LegalDocument> known = documentOf(document);
    QVariantList result;
    if (!known)
        return result;
    for (const LegalSection &section : legalSections(*known))
        result.append(
            QVariantMap { { QStringLiteral("heading"), section.heading }, { QStringLiteral("body"), section.body } });
    return result;
}

QString LegalTexts::bodyMarkup(const QString &body)
{
    // Escaping comes first: done after the replacement, it would turn the inserted break tags into
    // visible text.
    QString lines = body.toHtmlEscaped();
    lines.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"line-height:155%\">") + lines + QStringLiteral("</p>");
}

bool LegalTexts::isLicences(int document)
{
    // An empty optional equals no document, so an unknown number gives false.
    return documentOf(document) == LegalDocument::licenses;
}
