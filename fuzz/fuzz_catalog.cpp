// Builds a catalog from {"categories": [...], "posts": [...]}, as the site's two answers.

#include "catalog_index.h"
#include "catalog_parser.h"
#include "errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // fromRawData does not copy, which is enough because data stays valid for the whole call.
    // Input that is not a JSON object becomes an empty object, so both arrays below are empty.
    const QJsonObject answers
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
              .object();
    // AppError is an accepted outcome for bad input; any other exception escapes and ends the run
    // as a finding.
    try {
        const CatalogIndex index = catalogIndex(answers.value(QLatin1String("categories")).toArray());
        static_cast<void>(parseCatalog(index, answers.value(QLatin1String("posts")).toArray()));
    } catch (const AppError &) { }
    return 0;
}
