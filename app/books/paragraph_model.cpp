/*
 * Serves a list of HTML paragraphs to a view, each as markup and as plain text. `readableText`
 * parses a fragment, walks its tree in document order and cuts the collected text at block
 * elements. `setParagraphs` replaces the list together with a cache of equal length, and `data`
 * fills a cache row when its plain text is first requested, so rows that are never asked for cost
 * no parsing.
 */
#include "paragraph_model.h"

#include "html_document.h"

#include <QSet>

namespace {

bool isBlock(const QString &localName)
{
    // br and hr hold no text but are listed because they must end a line as well.
    static const QSet<QString> blocks{
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"),
        QStringLiteral("blockquote"), QStringLiteral("br"), QStringLiteral("dd"),
        QStringLiteral("div"), QStringLiteral("dl"), QStringLiteral("dt"),
        QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("footer"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
        QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("li"),
        QStringLiteral("ol"), QStringLiteral("p"), QStringLiteral("pre"),
        QStringLiteral("section"), QStringLiteral("table"), QStringLiteral("tr"),
        QStringLiteral("ul"),
    };
    return blocks.contains(localName);
}

} // namespace

QString readableText(const QString &html)
{
    const html::Document document = html::parseFragment(html);
    QString text;
    // Blocks are cut with a character that never comes from the markup's own white space.
    const QChar blockBreak(QChar::ParagraphSeparator);
    // Adds no break at the start and never two in a row, so a div directly around a p cuts only
    // once.
    const auto breakLine = [&text, blockBreak] {
        if (!text.isEmpty() && !text.endsWith(blockBreak))
            text += blockBreak;
    };
    // Walked without recursion: a chapter's markup may nest deeply.
    const html::Node *node = document.root()->firstChild();
    while (node) {
        bool descend = true;
        if (const html::Element *element = node->toElement()) {
            const QString name = element->localName();
            if (isBlock(name))
                breakLine();
            if (name == u"img") {
                // The spaces keep the alternative text apart from the words beside it; surplus
                // ones disappear when the lines are simplified.
                text += u' ' + element->attribute(u"alt").value_or(QString()) + u' ';
                descend = false;
            }
        } else if (node->kind() == html::Node::Kind::text) {
            // A separator in the text itself becomes a space, so that only block elements cut
            // lines.
            text += QString(node->data()).replace(blockBreak, u' ');
        }
        if (descend && node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling, ending the line for each block left
        // on the way. In "<div><p>a</p>b</div>" leaving the p puts the break between "a" and "b";
        // the break on entry alone would give "ab". Reaching the root ends the walk.
        while (node && !node->nextSibling()) {
            node = node->parentNode();
            if (node == document.root())
                node = nullptr;
            else if (const html::Element *element = node ? node->toElement() : nullptr;
                     element && isBlock(element->localName()))
                breakLine();
        }
        if (node)
            node = node->nextSibling();
    }
    QStringList lines;
    for (const QString &line : text.split(blockBreak)) {
        // Line feeds inside the markup are ordinary white space and collapse to single spaces
        // here; lines left empty are dropped.
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            lines.append(simplified);
    }
    return lines.join(u'\n');
}

ParagraphModel::ParagraphModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ParagraphModel::setParagraphs(const QStringList &paragraphs)
{
    beginResetModel();
    m_paragraphs = paragraphs;
    // One slot per paragraph lets `data` use the same row for both lists. An empty optional means
    // not yet computed, which differs from a paragraph whose text is empty.
    m_plainTexts = QList<std::optional<QString>>(paragraphs.size());
    endResetModel();
}

int ParagraphModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no rows below it.
    return parent.isValid() ? 0 : static_cast<int>(m_paragraphs.size());
}

QVariant ParagraphModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_paragraphs.size())
        return {};
    const int row = index.row();
    switch (role) {
    case htmlRole:
        return m_paragraphs[row];
    case plainTextRole:
        if (!m_plainTexts[row])
            m_plainTexts[row] = readableText(m_paragraphs[row]);
        return *m_plainTexts[row];
    default:
        return {};
    }
}

QHash<int, QByteArray> ParagraphModel::roleNames() const
{
    return {{htmlRole, "html"}, {plainTextRole, "plainText"}};
}
