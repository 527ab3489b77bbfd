#pragma once

// A cheap look at markup before gumbo builds a tree of it. gumbo 0.10 walks its stack of open
// elements for nearly every tag, so deep nesting (written out, or made by mis-nested tags and
// formatting elements that it re-opens in every paragraph) costs time that grows with the
// square of the input; it also compares every attribute of a tag with every other one. This
// follows the tree builder's stack closely enough to bound both before any of that work.

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>

namespace html {

struct ParseLimits
{
    // Elements open at once. Real chapters and posts stay below a few dozen.
    int maxDepth = 512;
    // Attributes of one tag. Real tags carry a handful; a picture with srcset and data
    // attributes perhaps twenty.
    int maxAttributes = 128;
    // What the parser may allocate while it builds the tree, per byte of markup and on top.
    // An ordinary text needs well below 40 bytes per byte.
    qsizetype workBytesPerByte = 64;
    qsizetype workBytesBase = qsizetype(16) << 20;
    // The most the parser may hold at once, whatever the size of the markup: a caller that
    // answers for the memory of a whole job (a book of a few kilobytes whose chapter inflates
    // to megabytes of tags) sets it.
    qsizetype maxWorkBytes = std::numeric_limits<qsizetype>::max();
    // How long the parser may take, in milliseconds, on top and per MiB of markup: several
    // times what gumbo needs for ordinary markup (about 50 ms a MiB), a last bound should
    // some markup cost more than its shape shows.
    qint64 parseMsBase = 1000;
    qint64 parseMsPerMiB = 200;

    // What the parser may hold for markup of `markupBytes` bytes.
    [[nodiscard]] qsizetype workBytesFor(qsizetype markupBytes) const
    {
        if (workBytesPerByte > 0 && markupBytes > (maxWorkBytes - workBytesBase) / workBytesPerByte)
            return maxWorkBytes;
        return std::min(maxWorkBytes, markupBytes * workBytesPerByte + workBytesBase);
    }
};

namespace detail {

// Why the markup exceeds the limits, or none when it stays within them. The memory the parse
// needs is estimated from below (the text, each element and each attribute at what gumbo
// takes for it at least), so markup that could never be parsed within its budget is refused
// before gumbo starts; start tags that the parser drops (table cells outside a table, say)
// count as well, as no real text is made of thousands of them. The depth is an
// estimate of gumbo's stack, checked against gumbo on random tag soup: it follows implied
// ends, re-opened formatting elements, script escapes, foreign content, select and table
// parts, and where the rules are subtle it stays within a small factor of gumbo's depth; the
// parse's time bound catches what it misses. A fragment is read as gumbo reads one: HTML
// tags inside SVG or MathML do not end it.
[[nodiscard]] std::optional<QString> shapeProblem(QByteArrayView utf8, const ParseLimits &limits, bool fragment);

} // namespace detail

} // namespace html
