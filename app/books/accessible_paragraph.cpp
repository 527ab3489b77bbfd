#include "accessible_paragraph.h"

#include "paragraph_text.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The box of the document's character at `position`, in the document's (the item's) coordinates.
QRectF characterBox(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0)
        return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
    const qreal left = line.cursorToX(inBlock);
    // The block's last position is the place of its break, which takes no room.
    const qreal right = inBlock + 1 < block.length() ? line.cursorToX(inBlock + 1) : left;
    return { origin.x() + std::min(left, right), origin.y() + line.y(), std::max<qreal>(1, std::abs(right - left)),
        line.height() };
}

// The document position of the character whose box holds the point, or -1. Found in the boxes
// that characterRect() gives rather than by the layout's hit test, which answers with the
// nearest place between characters (and, inside a ligature, between its ends).
int characterAt(const QTextDocument &document, const QPointF &point)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF area = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        if (!layout || point.y() < area.top() || point.y() >= area.bottom())
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (point.y() < area.top() + line.y() || point.y() >= area.top() + line.y() + line.height())
                continue;
            for (int at = line.textStart(); at < line.textStart() + line.textLength(); ++at) {
                if (characterBox(document, block.position() + at).contains(point))
                    return block.position() + at;
            }
        }
    }
    return -1;
}

// The first readable character shown at `position` or after it.
int readableOffsetOf(const QList<int> &positions, int position)
{
    return int(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
}

QAccessibleInterface *paragraphAccessibleFactory(const QString &, QObject *object)
{
    auto *paragraph = qobject_cast<ParagraphText *>(object);
    return paragraph && isAccessibleItem(paragraph) ? new AccessibleParagraph(paragraph) : nullptr;
}

} // namespace

AccessibleParagraph::AccessibleParagraph(ParagraphText *paragraph)
    : AccessibleQuickItem(paragraph)
{ }

const ParagraphText &AccessibleParagraph::paragraph() const
{
    return *static_cast<const ParagraphText *>(item());
}

int AccessibleParagraph::headingLevel() const
{
    return paragraph().headingLevel();
}

QAccessible::Role AccessibleParagraph::role() const
{
    if (headingLevel() > 0)
        return QAccessible::Heading;
    return paragraph().showsPictureOnly() ? QAccessible::Graphic : QAccessible::Paragraph;
}

QAccessible::State AccessibleParagraph::state() const
{
    QAccessible::State state = AccessibleQuickItem::state();
    if (role() != QAccessible::Graphic) {
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        state.multiLine = true;
    }
    return state;
}

QString AccessibleParagraph::text(QAccessible::Text kind) const
{
    const QString given = AccessibleQuickItem::text(kind);
    if (kind == QAccessible::Description && given.isEmpty() && headingLevel() > 0)
        return QStringLiteral("Überschrift, Ebene %1").arg(headingLevel());
    return given;
}

void *AccessibleParagraph::interface_cast(QAccessible::InterfaceType type)
{
    const bool picture = role() == QAccessible::Graphic;
    if (type == QAccessible::TextInterface)
        return picture ? nullptr : static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ImageInterface)
        return picture ? static_cast<QAccessibleImageInterface *>(this) : nullptr;
    return AccessibleQuickItem::interface_cast(type);
}

QString AccessibleParagraph::text(int startOffset, int endOffset) const
{
    const QString &text = paragraph().readableText();
    const qsizetype end = endOffset < 0 ? text.size() : std::min<qsizetype>(endOffset, text.size());
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, end);
    return text.mid(start, end - start);
}

int AccessibleParagraph::characterCount() const
{
    return int(paragraph().readableText().size());
}

QList<int> AccessibleParagraph::lineStarts() const
{
    const QTextDocument &document = paragraph().document();
    const QList<int> &positions = paragraph().readablePositions();
    QList<int> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const int start = readableOffsetOf(positions, block.position() + layout->lineAt(i).textStart());
            if (start < positions.size() && (starts.isEmpty() || start > starts.last()))
                starts.append(start);
        }
    }
    // What comes before the first line shown (white space only) belongs to it.
    if (!starts.isEmpty())
        starts.first() = 0;
    return starts;
}

QString AccessibleParagraph::lineText(int offset, Line which, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset == -1)
        offset = count;
    const QList<int> starts = lineStarts();
    if (count == 0 || offset < 0 || offset > count || starts.isEmpty())
        return {};
    // The line that holds the offset; the end of the text belongs to the last line.
    const auto holding = std::upper_bound(starts.begin(), starts.end(), offset) - 1;
    const qsizetype line = (holding - starts.begin()) + (which == Line::before ? -1 : which == Line::after ? 1 : 0);
    if (line < 0 || line >= starts.size())
        return {};
    *startOffset = starts[line];
    *endOffset = line + 1 < starts.size() ? starts[line + 1] : count;
    return text(*startOffset, *endOffset);
}

QString AccessibleParagraph::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const
{
    // Lines are the layout's; without one they are the text's, as for the other boundaries.
    if (boundary == QAccessible::LineBoundary && !lineStarts().isEmpty())
        return lineText(offset, Line::before, startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
}

QString AccessibleParagraph::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const
{
    if (boundary == QAccessible::LineBoundary && !lineStarts().isEmpty())
        return lineText(offset, Line::after, startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
}

QString AccessibleParagraph::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const
{
    if (boundary == QAccessible::LineBoundary && !lineStarts().isEmpty())
        return lineText(offset, Line::at, startOffset, endOffset);
    return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
}

QRect AccessibleParagraph::screenRect(const QRectF &inItem) const
{
    if (inItem.isNull())
        return {};
    return QRectF(item()->mapToGlobal(inItem.topLeft()), item()->mapToGlobal(inItem.bottomRight())).toAlignedRect();
}

QRect AccessibleParagraph::characterRect(int offset) const
{
    const QList<int> &positions = paragraph().readablePositions();
    if (offset < 0 || offset >= positions.size() || positions[offset] == unshownPosition)
        return {};
    return screenRect(characterBox(paragraph().document(), positions[offset]));
}

int AccessibleParagraph::offsetAtPoint(const QPoint &point) const
{
    const QTextDocument &document = paragraph().document();
    const int position = characterAt(document, item()->mapFromGlobal(QPointF(point)));
    if (position < 0)
        return -1;
    const QList<int> &positions = paragraph().readablePositions();
    const int offset = readableOffsetOf(positions, position);
    return offset < positions.size() && positions[offset] != unshownPosition ? offset : -1;
}

int AccessibleParagraph::cursorPosition() const
{
    return std::min(m_caret, characterCount());
}

void AccessibleParagraph::setCursorPosition(int position)
{
    m_caret = std::clamp(position, 0, characterCount());
}

void AccessibleParagraph::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

int AccessibleParagraph::selectionCount() const
{
    return 0;
}

// The reader selects no text; the text stays as it is.
void AccessibleParagraph::addSelection(int, int) { }
void AccessibleParagraph::removeSelection(int) { }
void AccessibleParagraph::setSelection(int, int, int) { }
// The list moves itself, by the reader's own rules.
void AccessibleParagraph::scrollToSubstring(int, int) { }

QString AccessibleParagraph::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QRectF AccessibleParagraph::picturesRect() const
{
    const QTextDocument &document = paragraph().document();
    QRectF shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                shown |= characterBox(document, fragment.position() + i);
        }
    }
    return shown;
}

QString AccessibleParagraph::imageDescription() const
{
    return paragraph().readableText();
}

QSize AccessibleParagraph::imageSize() const
{
    return picturesRect().size().toSize();
}

QPoint AccessibleParagraph::imagePosition() const
{
    return screenRect(picturesRect()).topLeft();
}

void installParagraphAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(paragraphAccessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}
