/*
 * Turns references written inside a publication into text that can serve as an archive path, using
 * plain text operations that never look at the archive itself. The functions share no state and
 * answer malformed input through their return value, so callers need no exception handling for it.
 */
#include "epub_paths.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString decodeUri(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    // Escapes stand for bytes, not characters, so decoding works on UTF-8: "%C3%A9" yields the
    // bytes C3 and A9, which only together form one letter.
    const QByteArray encoded = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype index = 0; index < encoded.size(); ++index) {
        const char c = encoded[index];
        if (c != '%') {
            decoded.append(c);
            continue;
        }
        // Both digits must be present: in "a%4" the index is 1 and the size 3, so the text goes
        // back as it came.
        if (index + 2 >= encoded.size())
            return text;
        const int high = hexValue(encoded[index + 1]);
        const int low = hexValue(encoded[index + 2]);
        if (high < 0 || low < 0)
            return text;
        decoded.append(char(high * 16 + low));
        index += 2;
    }
    return strictUtf8Text(decoded).value_or(text);
}

std::optional<QString> strictUtf8Text(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the very end counts as broken instead of vanishing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString combineHref(QString href, QString folder)
{
    if (folder.isEmpty()) {
        for (;;) {
            if (href.startsWith(u"./"))
                href.remove(0, 2);
            else if (href.startsWith(u"../"))
                href.remove(0, 3);
            else
                return href;
        }
    }
    for (;;) {
        if (href.startsWith(u"./")) {
            href.remove(0, 2);
        } else if (href.startsWith(u"../")) {
            href.remove(0, 3);
            // Each "../" drops the folder's last segment: "../img/x.png" from "a/b" gives
            // "a/img/x.png", and from "a", which has no slash, "img/x.png".
            const qsizetype slash = folder.lastIndexOf(u'/');
            if (slash < 0)
                return href;
            folder.truncate(slash);
        } else {
            return folder + u'/' + href;
        }
    }
}

QString directoryFromFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}
