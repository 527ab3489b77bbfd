// Evaluates the fuzzer's bytes as the release manifest on the downloads host.

#include "app_updates.h"
#include "errors.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QUrl manifest(QStringLiteral("https://downloads.quillfen.example/app/windows/latest.json"));
    try {
        const std::optional<AppUpdate> update
            = updateFromManifest(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), manifest,
                QStringLiteral("1.0.3"));
        // Whatever the manifest says, the download stays on the manifest's host.
        if (update && update->download.host() != manifest.host())
            std::abort();
    } catch (const AppError &) { }
    return 0;
}
