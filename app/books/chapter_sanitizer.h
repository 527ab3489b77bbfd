#pragma once

// Keeps a chapter to what the reader renders: text structure, headings, lists, tables, links
// and the book's pictures as data URIs. Anything else could make the reader's rich text
// fetch an address (a style's url(), a background) or act on its own.

namespace html {
class Element;
}

// Removes from below `body` every element outside the allow-list, keeping its text and
// allowed content in its place (form fields, SVG drawings, unknown elements); media, embeds,
// scripts, form inputs, meta and base go with their content. Allowed elements keep only
// allowed attributes: no event handlers, styles, backgrounds or addresses other than a
// link's web, mail or in-book address and a picture's data URI. Comments go too.
void sanitizeChapter(html::Element &body);
