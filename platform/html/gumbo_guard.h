#pragma once

// Debian's gumbo 0.10 keeps its assertions, and hostile markup reaches a few tree-builder
// states in which one fails and abort() would take the whole process down (a post's table
// with MathML and a select inside it, for one). This runs a parse with that abort caught.

#include <gumbo.h>

#include <cstddef>

namespace html::detail {

// gumbo_parse_with_options, or null when gumbo gave up with a failed assertion. The output's
// memory comes from the options' allocator either way; after a failure it is only garbage
// for that allocator to drop.
[[nodiscard]] const GumboOutput *parseGuarded(const GumboOptions &options, const char *text, std::size_t length);

// Leaves the guarded parse running on this thread at once, as a failed assertion would; for
// gumbo's callbacks (its allocator) only, whose C frames need no unwinding.
[[noreturn]] void abandonGuardedParse();

} // namespace html::detail
