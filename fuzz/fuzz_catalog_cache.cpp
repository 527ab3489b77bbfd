// Reads the fuzzer's bytes as the catalog's cache file.

#include "wordpress_catalog.h"

#include <qcorotask.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The application lives until the process ends: destroying it from an exit handler, after
    // Qt's own globals are gone, would crash.
    static int applicationArgc = *argc;
    new QCoreApplication(applicationArgc, *argv);
    folder = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString file = folder->filePath(QStringLiteral("wordpress.json"));
    QFile cache(file);
    if (!cache.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the cache file");
    cache.write(reinterpret_cast<const char *>(data), qint64(size));
    cache.close();
    const WordPressCatalog site(QUrl(QStringLiteral("https://quillfen.example/wp-json/wp/v2/")), file);
    // A file that cannot be used gives no catalog; any other outcome than a value is a finding.
    static_cast<void>(QCoro::waitFor(site.readCache()));
    return 0;
}
