#include "chapter_prolog.h"

namespace {

// Where the text from `at` on stops being a comment, processing instruction or quoted
// literal that starts there; `at` itself when none starts there, -1 when it never ends.
qsizetype skipOpaque(const QString &text, qsizetype at)
{
    const QStringView rest = QStringView(text).mid(at);
    const auto endOf = [&](QStringView close, qsizetype from) {
        const qsizetype end = text.indexOf(close, at + from);
        return end < 0 ? -1 : end + close.size();
    };
    if (rest.startsWith(u"<!--"))
        return endOf(u"-->", 4);
    if (rest.startsWith(u"<?"))
        return endOf(u"?>", 2);
    if (rest.startsWith(u'"') || rest.startsWith(u'\''))
        return endOf(rest.first(1), 1);
    return at;
}

// The position of the document type declaration, or -1 when the prolog holds none.
qsizetype doctypeStart(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at].isSpace() || text[at] == QChar(0xFEFF)) {
            ++at;
            continue;
        }
        if (text[at] == u'"' || text[at] == u'\'')
            return -1;
        const qsizetype next = skipOpaque(text, at);
        if (next < 0)
            return -1;
        if (next == at)
            break;
        at = next;
    }
    return QStringView(text).mid(at).startsWith(u"<!DOCTYPE", Qt::CaseInsensitive) ? at : -1;
}

} // namespace

QString withoutInternalSubset(const QString &text)
{
    const qsizetype start = doctypeStart(text);
    if (start < 0)
        return text;

    // The subset opens at the first "[" outside the identifiers' quotes.
    qsizetype open = start + qsizetype(sizeof("<!DOCTYPE") - 1);
    while (open < text.size() && text[open] != u'[') {
        if (text[open] == u'>')
            return text;
        const qsizetype next = text[open] == u'"' || text[open] == u'\'' ? skipOpaque(text, open) : open + 1;
        if (next < 0)
            return text;
        open = next;
    }
    if (open >= text.size())
        return text;

    // It closes at the first "]" outside comments, instructions and literals, and the
    // declaration ends after it.
    qsizetype close = open + 1;
    while (close < text.size() && text[close] != u']') {
        const qsizetype next = skipOpaque(text, close);
        if (next < 0)
            return text;
        close = next == close ? close + 1 : next;
    }
    qsizetype end = close + 1;
    while (end < text.size() && text[end].isSpace())
        ++end;
    if (end >= text.size() || text[end] != u'>')
        return text;
    return text.left(open) + text.mid(close + 1);
}
