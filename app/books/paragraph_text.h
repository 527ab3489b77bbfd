#pragma once

// One paragraph of a book, or one piece of a long one, drawn as rich text. Its document shows
// pictures given as data URIs and refuses every other resource: a chapter's markup may name
// web addresses in img elements, CSS url() values or background attributes, and the reader
// never fetches them. A word wider than the column wraps anywhere.

#include <QColor>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QTextDocument>
#include <QtQmlIntegration>

#include <climits>
#include <optional>

inline constexpr int readerFontPixelSize = 18;
inline constexpr double readerLineHeight = 1.65;

// A QTextDocument that loads data-URI pictures (JPEG, PNG, GIF, WebP) and nothing else. Every
// other request gets an empty answer, so that neither the document's own fallbacks nor an
// application-wide resource provider are asked.
class ReaderTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

    // Whether the address is a base64 data URI of one of the picture types shown.
    [[nodiscard]] static bool isDataUriPicture(const QUrl &name);
    // The picture a data URI holds, or a null image for any other address or content.
    [[nodiscard]] static QImage dataUriImage(const QUrl &name);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Which part of a tall paragraph is painted: the visible part with a margin around it, so
// that a scroll repaints only now and then. Short paragraphs are painted whole.
struct PaintedRange
{
    double top = 0;
    double bottom = 0;

    bool operator==(const PaintedRange &) const = default;
};
inline constexpr double wholePaintLimit = 2048;
inline constexpr double paintMargin = 512;
[[nodiscard]] PaintedRange paintedRange(
    double documentHeight, double visibleTop, double visibleBottom, const PaintedRange &current);

// The size a picture is shown at: its own size, scaled down to the column's width when wider.
[[nodiscard]] QSizeF fittedPictureSize(const QSizeF &natural, double columnWidth);

// Where each character of a paragraph's readable text (readable_text.h) stands in the
// document that shows it: the position of the character it reads out, the picture's for each
// character of a picture's alternative text (its spaces too), and for other white space the
// position after the character before it. The positions never decrease; a character from the first one the
// document does not show in the same order on maps to unshownPosition.
inline constexpr int unshownPosition = INT_MAX;
[[nodiscard]] QList<int> readableTextPositions(const QTextDocument &document, const QString &readableText);

class ParagraphSlice;

class ParagraphText : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)
    // The body text's size in pixels (the reader's text size setting); headings scale with it.
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    // The part of the item inside the list's viewport, in the item's own coordinates.
    Q_PROPERTY(double visibleTop READ visibleTop WRITE setVisibleTop NOTIFY visibleTopChanged)
    Q_PROPERTY(double visibleBottom READ visibleBottom WRITE setVisibleBottom NOTIFY visibleBottomChanged)
    // For one piece of a paragraph laid out in pieces: whether its first block goes on from
    // the piece before it, and whether its last block goes on in the next piece. No space is
    // left inside such a block, and a list item that goes on shows no second marker.
    Q_PROPERTY(bool joinsBefore READ joinsBefore WRITE setJoinsBefore NOTIFY joinsBeforeChanged)
    Q_PROPERTY(bool joinsAfter READ joinsAfter WRITE setJoinsAfter NOTIFY joinsAfterChanged)
    // What screen readers read out of it (the paragraph model's plainText); its accessible
    // interface (accessible_paragraph.h) offers this text with the places it is drawn at.
    Q_PROPERTY(QString readableText READ readableText WRITE setReadableText NOTIFY readableTextChanged)
public:
    explicit ParagraphText(QQuickItem *parent = nullptr);
    ~ParagraphText() override;

    [[nodiscard]] const QString &html() const { return m_html; }
    void setHtml(const QString &html);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    [[nodiscard]] int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    [[nodiscard]] double visibleTop() const { return m_visibleTop; }
    void setVisibleTop(double top);
    [[nodiscard]] double visibleBottom() const { return m_visibleBottom; }
    void setVisibleBottom(double bottom);
    [[nodiscard]] bool joinsBefore() const { return m_joinsBefore; }
    void setJoinsBefore(bool joins);
    [[nodiscard]] bool joinsAfter() const { return m_joinsAfter; }
    void setJoinsAfter(bool joins);

    [[nodiscard]] const QString &readableText() const { return m_readableText; }
    void setReadableText(const QString &text);

    [[nodiscard]] const QTextDocument &document() const { return m_document; }
    [[nodiscard]] PaintedRange painted() const { return m_painted; }
    // What the laid-out document shows: the level (1 to 6) when all its text is headings of
    // one level, else 0; and whether it shows pictures and no text.
    [[nodiscard]] int headingLevel() const { return m_headingLevel; }
    [[nodiscard]] bool showsPictureOnly() const { return m_picturesOnly; }
    // readableTextPositions() of the readable text in the laid-out document, worked out when
    // first asked for after a change.
    [[nodiscard]] const QList<int> &readablePositions() const;

Q_SIGNALS:
    void htmlChanged();
    void colorChanged();
    void linkColorChanged();
    void pixelSizeChanged();
    void visibleTopChanged();
    void visibleBottomChanged();
    void joinsBeforeChanged();
    void joinsAfterChanged();
    void readableTextChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    friend class ParagraphSlice;

    // Parses the markup for the current width: base style, line height, the reader's own
    // colours in place of the book's, pictures fitted to the column, resources refused.
    void rebuild();
    void updatePainted();

    QString m_html;
    QColor m_color = QColor(0xE5, 0xEA, 0xF0);
    QColor m_linkColor = QColor(0x83, 0xBB, 0xED);
    int m_pixelSize = readerFontPixelSize;
    double m_visibleTop = 0;
    double m_visibleBottom = wholePaintLimit;
    bool m_joinsBefore = false;
    bool m_joinsAfter = false;
    QString m_readableText;
    int m_headingLevel = 0;
    bool m_picturesOnly = false;
    mutable std::optional<QList<int>> m_readablePositions;
    double m_laidOutWidth = -1;
    ReaderTextDocument m_document;
    PaintedRange m_painted;
    ParagraphSlice *m_slice = nullptr;
};

// Paints one range of its paragraph's document.
class ParagraphSlice : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ParagraphSlice(ParagraphText *paragraph);
    void paint(QPainter *painter) override;

private:
    ParagraphText *m_paragraph;
};
