#pragma once

// A paragraph of the reader as screen readers meet it: a heading (with its level), a picture
// (named by its alternative text) or a paragraph, whose text they can read by character,
// word, sentence, line and paragraph, and whose characters they can find on the screen.
//
// The text is the paragraph's readable text, the same as its name, in the paragraph's own
// layout. Each piece of a long paragraph offers its own part: the list makes only the rows
// near what it shows, and each of those holds every character it draws, once.
//
// Qt 6.4 has no accessible heading level, and its AT-SPI and UI Automation bridges hand on no
// object attributes: the level reaches the user in the description ("Überschrift, Ebene 2"),
// and code reads it from headingLevel().

#include "quick_accessibility.h"

#include <QAccessible>

class ParagraphText;

class AccessibleParagraph : public AccessibleQuickItem, public QAccessibleImageInterface
{
public:
    explicit AccessibleParagraph(ParagraphText *paragraph);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    // The heading's level, 1 to 6; 0 for what is no heading.
    [[nodiscard]] int headingLevel() const;

    // Text: read-only, without a caret of its own; a screen reader may put its own.
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Picture.
    [[nodiscard]] QString imageDescription() const override;
    [[nodiscard]] QSize imageSize() const override;
    [[nodiscard]] QPoint imagePosition() const override;

protected:
    void *interface_cast(QAccessible::InterfaceType type) override;

private:
    enum class Line { before, at, after };

    [[nodiscard]] const ParagraphText &paragraph() const;
    // The start offset of each line as the layout shows it, from 0; empty without a layout.
    [[nodiscard]] QList<int> lineStarts() const;
    [[nodiscard]] QString lineText(int offset, Line which, int *startOffset, int *endOffset) const;
    // A rectangle of the item's, on the screen.
    [[nodiscard]] QRect screenRect(const QRectF &inItem) const;
    // Where the paragraph's pictures are drawn, in the item.
    [[nodiscard]] QRectF picturesRect() const;

    int m_caret = 0;
};

// Makes the interface above for the reader's paragraphs; installed once, after
// installQuickAccessibility(), so that QAccessible asks it first.
void installParagraphAccessibility();
