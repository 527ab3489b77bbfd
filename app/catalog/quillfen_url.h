#pragma once

// The label URL rule: which addresses the catalog accepts from the site's JSON and HTML.

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// The URL that `value` names, when it is text that parses as a URI reference and, resolved
// against `relativeTo` when given, is https without user information on one of the
// label's hosts (the catalog host, "www." + it, the downloads host; the port is free).
// None for anything else, also for a relative reference without a base.
[[nodiscard]] std::optional<QUrl> quillfenUrl(const QJsonValue &value, const std::optional<QUrl> &relativeTo = {});
// The same for an attribute value; none when the attribute is missing.
[[nodiscard]] std::optional<QUrl> quillfenUrl(
    const std::optional<QString> &value, const std::optional<QUrl> &relativeTo = {});
