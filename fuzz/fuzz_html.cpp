// Parses the fuzzer's text as an HTML fragment and as a document and serialises both; the
// serialised fragment must parse again.

#include "html_document.h"
#include "html_node.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const html::Document fragment = html::parseFragment(text);
    const QString serialised = fragment.root()->outerHtml();
    static_cast<void>(html::parseFragment(serialised).root()->outerHtml());
    const html::Document document = html::parseDocument(text);
    static_cast<void>(document.root()->outerHtml());
    static_cast<void>(html::plainText(text));
    return 0;
}
