#pragma once

// The text of a paragraph as screen readers read it out.

#include <QString>
#include <QStringView>

#include <utility>

// The text of a paragraph as it reads aloud: its words with white space collapsed, a line
// break between blocks (paragraphs, headings, list items, line breaks), and each picture's
// alternative text in the picture's place.
[[nodiscard]] QString readableText(const QString &html);

// Whether an element of this local name stands on lines of its own, so that text before and
// after it never shares a line with its content.
[[nodiscard]] bool isBlockElement(QStringView localName);

// Collects readable text as a walk through a paragraph comes upon it, its white space
// collapsed as it comes: the text of a long paragraph is as long as the paragraph, and is not
// copied again to tidy it.
class ReadableTextBuilder
{
public:
    void addText(QStringView text);
    void addPicture(QStringView alternativeText);
    // At the start and the end of a block.
    void breakLine();
    // The lines, each with its white space collapsed, without empty ones.
    [[nodiscard]] QString take() { return std::move(m_text); }

private:
    void space();

    QString m_text;
    // What comes before the next character: a line break, else a space, else nothing.
    bool m_lineBreak = false;
    bool m_space = false;
};
