/*
 * Two parsers cut a licence text into trimmed paragraphs, and a process-wide list of callbacks
 * supplies finished entries on request. Nothing is cached and no lock guards the list.
 */
#include "licence_registry.h"

#include <QRegularExpression>

namespace {

QList<LicenceSource> &sources()
{
    // Built on first use, so a source may register even from another file's static initialiser.
    static QList<LicenceSource> registered;
    return registered;
}

} // namespace

LicenceEntry licenceFromPlainText(QStringList packages, const QString &text)
{
    LicenceEntry entry { std::move(packages), {} };
    QStringList lines;
    // Skips empty paragraphs, so several blank lines in a row count as one separator.
    const auto finishParagraph = [&] {
        if (!lines.isEmpty())
            entry.paragraphs.append(lines.join(QLatin1Char('\n')));
        lines.clear();
    };
    // "\r\n" stands first so that it matches as one break; as two, it would put an empty line
    // after every line and split each paragraph.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        // A licence's own line breaks stay (notices, lists, addresses); the page wraps long lines.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            finishParagraph();
        else
            lines.append(trimmed);
    }
    // The last paragraph has no blank line to end it when the text stops right after it.
    finishParagraph();
    return entry;
}

LicenceEntry licenceFromDebianCopyright(QStringList packages, const QString &text)
{
    LicenceEntry entry { std::move(packages), {} };
    QString paragraph;
    const auto finishParagraph = [&] {
        if (!paragraph.isEmpty())
            entry.paragraphs.append(paragraph);
        paragraph.clear();
    };
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        // "License: X", " one", " .", " two" gives two paragraphs: "License: X" and "one" on two
        // lines, then "two".
        if (trimmed.isEmpty() || trimmed == QLatin1String(".")) {
            finishParagraph();
            continue;
        }
        if (!paragraph.isEmpty())
            paragraph.append(QLatin1Char('\n'));
        paragraph.append(trimmed);
    }
    finishParagraph();
    return entry;
}

void LicenceRegistry::addSource(LicenceSource source)
{
    sources().append(std::move(source));
}

QList<LicenceEntry> LicenceRegistry::entries()
{
    // If a source throws, the entries gathered so far are lost with it; the caller gets all or
    // none.
    QList<LicenceEntry> all;
    for (const LicenceSource &source : sources())
        all.append(source());
    return all;
}

void LicenceRegistry::reset()
{
    sources().clear();
}
