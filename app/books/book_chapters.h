#pragma once

// The chapters of a book as the reader shows them: each chapter a list of HTML blocks, with
// the book's own pictures embedded as data URIs, built from the bytes of an EPUB file.

#include "paragraph_pieces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

struct Chapter
{
    QString id; // the manifest id of the chapter's file
    QStringList paragraphs; // never empty: the outer HTML of each block, in document order
    QString title;
    // The paragraphs the reader lays out in pieces, in paragraph order; most chapters have none.
    QList<SplitParagraph> splitParagraphs = {};

    bool operator==(const Chapter &) const = default;
};

// The chapters in reading order, never an empty list. Raises FormatError "Leeres EPUB" when no
// spine entry yields a chapter, FormatError for a chapter document without a body (a frameset),
// and the EPUB reader's errors unchanged. A pure function of its input, safe on any thread.
// Its cost is bounded: the archive may inflate to 16 MiB plus 16 times the file's size (at
// most the reader's own limit); one chapter's markup may take 8 MiB; the chapters, pictures
// included, may hold 8 Mi characters plus four per byte of the file; a chapter whose markup
// nests or re-opens elements beyond the HTML parser's limits is refused (FormatError
// "EPUB-Kapitel nicht lesbar: ", "EPUB-Kapitel zu groß: "). Chapters keep to the elements
// and attributes the reader renders. A paragraph too long for the reader to lay out in one go
// comes with the pieces it is laid out in and their readable texts (splitParagraphs), which
// add at most as many characters again as that paragraph's text.
[[nodiscard]] QList<Chapter> parseEpub(const QByteArray &bytes);

// Runs parseEpub on a worker thread and re-raises its error, of the same type and text, on the
// awaiting side.
[[nodiscard]] QCoro::Task<QList<Chapter>> parseEpubOnWorker(QByteArray bytes);
