// Opens an EPUB built from the fuzzer's entries and turns it into chapters.

#include "archive_entries.h"
#include "berror.h"
#include "book_chapters.h"
#include "epub_diagnostics.h"
#include "errors.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reader's own lines about each broken book would only slow the run down.
    setEpubDiagnosticSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray archive;
    try {
        archive = testsupport::writeZip(fuzzing::entriesFromText(text));
    } catch (const std::runtime_error &) {
        return 0; // entries that libzip will not write are no archive to read
    }
    try {
        static_cast<void>(parseEpub(archive));
    } catch (const EpubError &) {
    } catch (const AppError &) { }
    return 0;
}
