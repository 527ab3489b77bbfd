/*
 * Lays out the HTML of one paragraph in a QTextDocument and paints the part of it near the visible
 * range. Setters store a value and, once the component is complete, call rebuild(), which parses
 * the HTML, overrides the book's formats, fits the pictures, sets the width and derives the height
 * and what screen readers are told. updatePainted() then places the child ParagraphSlice over the
 * range worth painting, and the slice draws the shared document shifted by that range. Pictures
 * come from data URIs alone; other resource requests are answered with empty values.
 */
#include "paragraph_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace {

// Stands in for every picture that is not a data URI, so that nothing tries a file of that name.
const QString refusedPicture = QStringLiteral("quillfen-refused:");

// One transparent pixel; rebuild() recognises a picture that could not be shown by this size.
QImage emptyPicture()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Null for a type not listed, which leads to the picture being refused. The comparison is exact,
// so the caller passes the type in lower case.
const char *imageFormatFor(const QString &mimeType)
{
    if (mimeType == u"image/jpeg")
        return "JPEG";
    if (mimeType == u"image/png")
        return "PNG";
    if (mimeType == u"image/gif")
        return "GIF";
    if (mimeType == u"image/webp")
        return "WEBP";
    return nullptr;
}

QString styleSheet(const QColor &linkColor)
{
    return QStringLiteral("a { color: %1; }"
                          "p { margin-top: 0px; margin-bottom: 16px; }"
                          "h1 { font-size: 30px; margin-top: 8px; margin-bottom: 20px; }"
                          "h2 { font-size: 25px; margin-top: 8px; margin-bottom: 18px; }"
                          "h3 { font-size: 21px; margin-top: 6px; margin-bottom: 14px; }"
                          "h4, h5, h6 { font-size: 18px; margin-top: 6px; margin-bottom: 12px; }")
        .arg(linkColor.name());
}

const QLatin1StringView base64Suffix(";base64");

// The image format a data URI's header names ("image/png;base64"), or null.
const char *dataUriFormat(const QString &path)
{
    // The header ends at the first comma. "image/png;base64" loses its suffix and matches
    // "image/png", while "image/png;name=x;base64" leaves "image/png;name=x" and gives null.
    const qsizetype comma = path.indexOf(u',');
    if (comma < 0)
        return nullptr;
    const QString header = path.left(comma).toLower();
    if (!header.endsWith(base64Suffix))
        return nullptr;
    return imageFormatFor(header.chopped(base64Suffix.size()));
}

bool isDataScheme(const QUrl &name)
{
    return name.scheme().compare(u"data", Qt::CaseInsensitive) == 0;
}

// A change noted while walking the document and applied afterwards, since editing formats can
// split or merge the fragments being walked.
struct FormatEdit
{
    int position;
    int length;
    QTextCharFormat format;
};

// A picture stands in the text as an object replacement character, which must not pass for text.
bool hasVisibleText(QStringView text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return !c.isSpace() && c != QChar::ObjectReplacementCharacter; });
}

// What the blocks of a document show, for screen readers: headings, text, pictures.
class ShownContent
{
public:
    void addBlock(const QTextBlock &block)
    {
        bool text = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                m_pictures = true;
            else if (hasVisibleText(fragment.text()))
                text = true;
        }
        if (!text)
            return;
        const int level = block.blockFormat().headingLevel();
        // The level holds only while every block with text shares it: two h2 blocks give 2, an h2
        // and a plain block give 0, and a mixture stays at 0 or falls back to it. Blocks without
        // visible text have no say.
        if (!m_text)
            m_level = level;
        else if (level != m_level)
            m_level = 0;
        m_text = true;
    }
    [[nodiscard]] int headingLevel() const { return m_text && m_level > 0 && m_level <= 6 ? m_level : 0; }
    [[nodiscard]] bool picturesOnly() const { return m_pictures && !m_text; }

private:
    bool m_text = false;
    bool m_pictures = false;
    int m_level = 0;
};

// Walks through a readable text as the document's characters come, giving each its position.
class PositionWalk
{
public:
    // Characters that are never matched keep unshownPosition. The text is held by reference and
    // has to outlive the walk.
    explicit PositionWalk(const QString &text)
        : m_text(text)
        , m_positions(text.size(), unshownPosition)
    { }

    // Whether the readable text goes on with `c` (after white space), shown at `position`;
    // white space after it stands at `after`.
    bool match(QChar c, int position, int after)
    {
        skipSpace();
        if (m_next >= m_text.size() || m_text[m_next] != c)
            return false;
        m_positions[m_next++] = position;
        m_after = after;
        return true;
    }
    void moveAfter(int after) { m_after = after; }
    QList<int> take()
    {
        // White space at the end of the text has no character after it that would give it a
        // position, so it gets one here. The positions are moved out, so this is the last call on
        // a walk.
        skipSpace();
        return std::move(m_positions);
    }

private:
    void skipSpace()
    {
        while (m_next < m_text.size() && m_text[m_next].isSpace())
            m_positions[m_next++] = m_after;
    }

    const QString &m_text;
    QList<int> m_positions;
    qsizetype m_next = 0;
    int m_after = 0;
};

} // namespace

// Matches the two texts by their characters other than white space. For the readable text "a b"
// and a document holding "a", three spaces and "b", the result is 0, 1, 4: the single space stands
// right after the "a". At the first character that differs the walk ends, and the rest of the text
// stays unshown.
QList<int> readableTextPositions(const QTextDocument &document, const QString &readableText)
{
    PositionWalk walk(readableText);
    // White space, line and block breaks differ in number between the two; the characters
    // between them come in the same order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            const bool picture = fragment.charFormat().isImageFormat();
            const QString alternative
                = picture ? fragment.charFormat().stringProperty(QTextFormat::ImageAltText) : QString();
            for (int i = 0; i < text.size(); ++i) {
                const int position = fragment.position() + i;
                if (picture) {
                    // The whole alternative text, its spaces too, stands at the picture.
                    for (const QChar c : alternative) {
                        if (!c.isSpace() && !walk.match(c, position, position))
                            return walk.take();
                    }
                    // Spaces within the alternative text stand at the picture itself, those after
                    // it behind the picture. This is needed for a picture without alternative text
                    // as well.
                    walk.moveAfter(position + 1);
                } else if (!text[i].isSpace() && !walk.match(text[i], position, position + 1)) {
                    return walk.take();
                }
            }
        }
    }
    return walk.take();
}

bool ReaderTextDocument::isDataUriPicture(const QUrl &name)
{
    // The path is percent-decoded first, so a header with escaped characters is recognised in the
    // same way as in dataUriImage.
    return isDataScheme(name) && dataUriFormat(name.path(QUrl::FullyDecoded)) != nullptr;
}

QImage ReaderTextDocument::dataUriImage(const QUrl &name)
{
    if (!isDataScheme(name))
        return {};
    const QString path = name.path(QUrl::FullyDecoded);
    const char *format = dataUriFormat(path);
    if (!format)
        return {};
    // Any character that isn't base64 makes the whole picture fail instead of giving half-decoded
    // bytes to the image reader.
    const auto decoded = QByteArray::fromBase64Encoding(
        path.mid(path.indexOf(u',') + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QImage::fromData(*decoded, format);
}

QVariant ReaderTextDocument::loadResource(int type, const QUrl &name)
{
    // Every request gets an answer of its own kind, so that QTextDocument neither falls back
    // to reading a file of that name nor asks an application-wide resource provider.
    QVariant answer;
    if (type == ImageResource) {
        QImage image = dataUriImage(name);
        // A null image would count as no answer, hence the one-pixel picture.
        answer = image.isNull() ? emptyPicture() : std::move(image);
    } else if (type == StyleSheetResource) {
        answer = QString();
    } else {
        answer = QByteArray();
    }
    // Kept in the document, so the same picture isn't decoded again when layout and painting ask
    // for it.
    addResource(type, name, answer);
    return answer;
}

// A low document is painted whole. For a taller one the current range is kept while it still
// covers what is visible, so that scrolling a little repaints nothing; otherwise a new range is
// made with a margin on both sides.
PaintedRange paintedRange(double documentHeight, double visibleTop, double visibleBottom, const PaintedRange &current)
{
    if (documentHeight <= wholePaintLimit)
        return { 0, std::max(0.0, documentHeight) };
    const double top = std::clamp(visibleTop, 0.0, documentHeight);
    const double bottom = std::clamp(visibleBottom, top, documentHeight);
    // The range must also lie within the document, which may have become lower since, and must not
    // be empty.
    if (current.top <= top && bottom <= current.bottom && current.bottom <= documentHeight
        && current.top < current.bottom) {
        return current;
    }
    return { std::max(0.0, top - paintMargin), std::min(documentHeight, bottom + paintMargin) };
}

// Shrinks but never enlarges: 1200 × 800 in a column of 600 becomes 600 × 400, and 300 × 200 stays
// as it is.
QSizeF fittedPictureSize(const QSizeF &natural, double columnWidth)
{
    if (columnWidth <= 0 || natural.width() <= columnWidth || natural.width() <= 0)
        return natural;
    return { columnWidth, natural.height() * columnWidth / natural.width() };
}

ParagraphText::ParagraphText(QQuickItem *parent)
    : QQuickItem(parent)
    , m_slice(new ParagraphSlice(this))
{
    QFont font;
    font.setPixelSize(readerFontPixelSize);
    m_document.setDefaultFont(font);
    // Without a margin, document coordinates are also the coordinates of this item, which the
    // painted range and the slice count on.
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    // A word too long for a line breaks where the line ends instead of running out of the
    // column. Qt's cost for this grows with the square of the word's length, which the
    // pieces that long paragraphs are laid out in keep small.
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
}

ParagraphText::~ParagraphText() = default;

void ParagraphText::setHtml(const QString &html)
{
    if (html == m_html)
        return;
    m_html = html;
    // Before the component is complete the value is only stored, so that setting several
    // properties at creation costs one layout, made in componentComplete().
    if (isComponentComplete())
        rebuild();
    Q_EMIT htmlChanged();
}

void ParagraphText::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    // The text colour is handed over at painting, so a repaint is enough. The link colour is
    // written into the document's formats and needs a rebuild.
    m_slice->update();
    Q_EMIT colorChanged();
}

void ParagraphText::setLinkColor(const QColor &color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    if (isComponentComplete())
        rebuild();
    Q_EMIT linkColorChanged();
}

void ParagraphText::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize || pixelSize <= 0)
        return;
    m_pixelSize = pixelSize;
    QFont font = m_document.defaultFont();
    font.setPixelSize(pixelSize);
    m_document.setDefaultFont(font);
    if (isComponentComplete())
        rebuild();
    Q_EMIT pixelSizeChanged();
}

void ParagraphText::setVisibleTop(double top)
{
    if (top == m_visibleTop)
        return;
    m_visibleTop = top;
    // Scrolling leaves the layout alone and at most moves the painted slice.
    updatePainted();
    Q_EMIT visibleTopChanged();
}

void ParagraphText::setVisibleBottom(double bottom)
{
    if (bottom == m_visibleBottom)
        return;
    m_visibleBottom = bottom;
    updatePainted();
    Q_EMIT visibleBottomChanged();
}

void ParagraphText::setJoinsBefore(bool joins)
{
    if (joins == m_joinsBefore)
        return;
    m_joinsBefore = joins;
    if (isComponentComplete())
        rebuild();
    Q_EMIT joinsBeforeChanged();
}

void ParagraphText::setJoinsAfter(bool joins)
{
    if (joins == m_joinsAfter)
        return;
    m_joinsAfter = joins;
    if (isComponentComplete())
        rebuild();
    Q_EMIT joinsAfterChanged();
}

void ParagraphText::setReadableText(const QString &text)
{
    if (text == m_readableText)
        return;
    m_readableText = text;
    // The positions depend on both this text and the document, so they are dropped here and in
    // rebuild(), and made again when next asked for.
    m_readablePositions.reset();
    Q_EMIT readableTextChanged();
}

const QList<int> &ParagraphText::readablePositions() const
{
    if (!m_readablePositions)
        m_readablePositions = readableTextPositions(m_document, m_readableText);
    return *m_readablePositions;
}

void ParagraphText::componentComplete()
{
    QQuickItem::componentComplete();
    rebuild();
}

void ParagraphText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a new width changes the line breaks. rebuild() itself may change the height and so lead
    // back here, and comparing widths keeps that from starting another rebuild.
    if (isComponentComplete() && newGeometry.width() != m_laidOutWidth)
        rebuild();
}

void ParagraphText::rebuild()
{
    const double columnWidth = width();
    // Set before setImplicitHeight() is called, because geometryChange() may run during that call
    // and compares with it.
    m_laidOutWidth = columnWidth;
    if (columnWidth <= 0) {
        // A column without width would put every word on a line of its own.
        setImplicitHeight(0);
        return;
    }
    m_document.clear();
    // Has to come before setHtml(), since a default style sheet applies only to HTML that is set
    // after it.
    m_document.setDefaultStyleSheet(styleSheet(m_linkColor));
    m_document.setHtml(m_html);

    // A line as tall as the line height times the font size, as in CSS; the proportional
    // height of QTextDocument would also stretch lines that hold a picture.
    const double lineDistance = readerLineHeight * m_pixelSize - QFontMetricsF(m_document.defaultFont()).lineSpacing();
    QList<std::pair<int, QTextBlockFormat>> blockEdits;
    QList<FormatEdit> charEdits;
    ShownContent shown;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        shown.addBlock(block);
        blockFormat.setLineHeight(lineDistance, QTextBlockFormat::LineDistanceHeight);
        // The reader's colours, not the book's: dark text on the dark page would vanish.
        blockFormat.clearBackground();
        // The first block goes on from the piece above, so a top margin or first-line indent would
        // show a gap in the middle of a paragraph.
        if (m_joinsBefore && block == m_document.begin()) {
            blockFormat.setTopMargin(0);
            blockFormat.setTextIndent(0);
            if (const QTextList *list = block.textList()) {
                // Taken out of its list, the block gets no second bullet or number; the list's
                // indent is set on the block itself so that its lines stay aligned.
                blockFormat.setObjectIndex(-1);
                blockFormat.setIndent(list->format().indent());
            }
        }
        if (m_joinsAfter && block == m_document.lastBlock())
            blockFormat.setBottomMargin(0);
        // Noted by position. The edits change formats and not text, so the positions still hold
        // when they are applied.
        blockEdits.append({ block.position(), blockFormat });
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool changed = false;
            if (format.hasProperty(QTextFormat::BackgroundBrush)) {
                format.clearBackground();
                changed = true;
            }
            // A link takes the reader's link colour even where the book gives one; other text
            // loses its own colour and falls back to the one used at painting.
            if (format.isAnchor()) {
                format.setForeground(m_linkColor);
                changed = true;
            } else if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                format.clearForeground();
                changed = true;
            }
            if (format.isImageFormat()) {
                QTextImageFormat picture = format.toImageFormat();
                const QUrl name(picture.name());
                // Decoded once here; the document keeps the picture for its layout and paint.
                const QImage image = ReaderTextDocument::isDataUriPicture(name)
                    ? qvariant_cast<QImage>(m_document.resource(QTextDocument::ImageResource, name))
                    : QImage();
                // A refused or undecodable picture gets a name that refers to no file and the size
                // of one pixel, so it takes up hardly any room.
                if (image.isNull() || image.size() == QSize(1, 1)) {
                    picture.setName(refusedPicture);
                    picture.setWidth(1);
                    picture.setHeight(1);
                } else {
                    QSizeF natural(picture.hasProperty(QTextFormat::ImageWidth) ? picture.width() : image.width(),
                        picture.hasProperty(QTextFormat::ImageHeight) ? picture.height() : image.height());
                    // Applies when exactly one side is given: a width of 300 for an image of 600 ×
                    // 400 gives 300 × 200, and a column of 240 then shrinks it to 240 × 160.
                    if (picture.hasProperty(QTextFormat::ImageWidth) != picture.hasProperty(QTextFormat::ImageHeight)
                        && image.width() > 0 && image.height() > 0) {
                        // One side given: the other keeps the picture's proportions.
                        if (picture.hasProperty(QTextFormat::ImageWidth))
                            natural.setHeight(natural.width() * image.height() / image.width());
                        else
                            natural.setWidth(natural.height() * image.width() / image.height());
                    }
                    // This `shown` is a size and hides the ShownContent of the same name until the
                    // end of the block.
                    const QSizeF shown = fittedPictureSize(natural, columnWidth);
                    picture.setWidth(shown.width());
                    picture.setHeight(shown.height());
                }
                format = picture;
                changed = true;
            }
            if (changed)
                charEdits.append({ fragment.position(), fragment.length(), format });
        }
    }
    QTextCursor cursor(&m_document);
    // Grouped into one edit, so the document is told of the changes once at the end and not after
    // each of them.
    cursor.beginEditBlock();
    for (const auto &[position, blockFormat] : blockEdits) {
        cursor.setPosition(position);
        // Replaces the block's whole format, as setCharFormat() below does for characters; that is
        // why each edit started from a copy of the existing format.
        cursor.setBlockFormat(blockFormat);
    }
    for (const FormatEdit &edit : charEdits) {
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(edit.format);
    }
    cursor.endEditBlock();

    m_document.setTextWidth(columnWidth);
    m_headingLevel = shown.headingLevel();
    m_picturesOnly = shown.picturesOnly();
    m_readablePositions.reset();
    // Rounded up so that a fraction of a pixel isn't cut off the last line. The size is right only
    // after setTextWidth().
    setImplicitHeight(std::ceil(m_document.size().height()));
    // The old range belongs to the old layout. Emptied, it can't be kept by paintedRange() even if
    // it would still cover the visible part.
    m_painted = {};
    updatePainted();
    m_slice->update();
}

void ParagraphText::updatePainted()
{
    const PaintedRange range = paintedRange(implicitHeight(), m_visibleTop, m_visibleBottom, m_painted);
    // The slice's height is compared too, since an unchanged range doesn't prove that the slice
    // already has the matching size.
    if (range == m_painted && m_slice->height() == range.bottom - range.top)
        return;
    m_painted = range;
    m_slice->setY(range.top);
    m_slice->setSize(QSizeF(width(), range.bottom - range.top));
    m_slice->update();
}

ParagraphSlice::ParagraphSlice(ParagraphText *paragraph)
    : QQuickPaintedItem(paragraph)
    , m_paragraph(paragraph)
{
    setAntialiasing(true);
}

// Shifts the document up by the top of the range: with a range from 3000 to 5000, a line at 3400
// in the document is drawn at 400 in the slice.
void ParagraphSlice::paint(QPainter *painter)
{
    const PaintedRange range = m_paragraph->m_painted;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(0, -range.top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_paragraph->m_color);
    // In document coordinates, as the painter is already shifted. It lets the layout pass over
    // blocks outside the range.
    context.clip = QRectF(0, range.top, width(), range.bottom - range.top);
    m_paragraph->m_document.documentLayout()->draw(painter, context);
}
