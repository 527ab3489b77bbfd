#include "quillfen_url.h"

#include "label_hosts.h"

namespace {

std::optional<QUrl> labelUrl(const QString &value, const std::optional<QUrl> &relativeTo)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tolerant parsing, as for an href in a browser: spaces and non-ASCII letters in a path
    // are percent-encoded rather than rejected.
    const QUrl reference(text, QUrl::TolerantMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl url = relativeTo ? relativeTo->resolved(reference) : reference;
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() || url.host().isEmpty()
        || !labelHosts().contains(url.host()))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> quillfenUrl(const QJsonValue &value, const std::optional<QUrl> &relativeTo)
{
    if (!value.isString())
        return std::nullopt;
    return labelUrl(value.toString(), relativeTo);
}

std::optional<QUrl> quillfenUrl(const std::optional<QString> &value, const std::optional<QUrl> &relativeTo)
{
    if (!value)
        return std::nullopt;
    return labelUrl(*value, relativeTo);
}
