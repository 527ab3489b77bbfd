/*
 * Lays a chapter out as list rows, one for a paragraph shown whole and one per piece for a
 * paragraph that is cut up. setParagraphs fills the row table, the table of first rows and the
 * kept split entries in one pass, and the lookups and data() index from one into another, so the
 * tables hold good only as a set. The HTML of a piece is put together at each request, while the
 * plain text of a whole paragraph is made once and kept.
 */
#include "paragraph_model.h"

#include <algorithm>

ParagraphModel::ParagraphModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void ParagraphModel::setParagraphs(const QStringList &paragraphs, const QList<SplitParagraph> &split)
{
    beginResetModel();
    m_paragraphs = paragraphs;
    m_split.clear();
    m_rows.clear();
    m_firstRows.clear();
    m_rows.reserve(paragraphs.size());
    m_firstRows.reserve(paragraphs.size());
    qsizetype next = 0;
    // Both lists are walked side by side, which works because `split` is in paragraph order. Three
    // paragraphs with the second in two pieces give the rows (0,-1,-1), (1,0,0), (1,1,0),
    // (2,-1,-1) and the first rows 0, 1, 3.
    for (int paragraph = 0; paragraph < paragraphs.size(); ++paragraph) {
        m_firstRows.append(int(m_rows.size()));
        while (next < split.size() && split[next].paragraph < paragraph)
            ++next;
        if (next < split.size() && split[next].paragraph == paragraph && split[next].pieces.size() > 1) {
            m_split.append(split[next]);
            const int entry = int(m_split.size() - 1);
            for (int piece = 0; piece < m_split.last().pieces.size(); ++piece)
                m_rows.append({ paragraph, piece, entry });
        } else {
            m_rows.append({ paragraph, -1, -1 });
        }
    }
    m_plainTexts = QList<std::optional<QString>>(paragraphs.size());
    endResetModel();
}

int ParagraphModel::rowOf(int paragraph) const
{
    // std::clamp needs an upper bound no lower than its lower one, and without rows that bound
    // would be -1.
    if (m_firstRows.isEmpty())
        return 0;
    return m_firstRows[std::clamp(paragraph, 0, int(m_firstRows.size() - 1))];
}

int ParagraphModel::paragraphAt(int row) const
{
    if (m_rows.isEmpty())
        return 0;
    return m_rows[std::clamp(row, 0, int(m_rows.size() - 1))].paragraph;
}

int ParagraphModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ParagraphModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const SplitParagraph *split = row.split >= 0 ? &m_split[row.split] : nullptr;
    switch (role) {
    case htmlRole:
        return split ? pieceHtml(m_paragraphs[row.paragraph], split->pieces[row.piece]) : m_paragraphs[row.paragraph];
    case plainTextRole:
        if (split)
            return split->pieceTexts.value(row.piece);
        // An unset entry means not read yet; a text that turns out empty is kept too and not made
        // again.
        if (!m_plainTexts[row.paragraph])
            m_plainTexts[row.paragraph] = readableText(m_paragraphs[row.paragraph]);
        return *m_plainTexts[row.paragraph];
    case paragraphIndexRole:
        return row.paragraph;
    case continuesBeforeRole:
        return split && row.piece > 0;
    case continuesAfterRole:
        return split && row.piece + 1 < split->pieces.size();
    case joinsBeforeRole:
        // Taken from the piece before, so that two neighbouring rows agree about the cut between
        // them.
        return split && row.piece > 0 && split->pieces[row.piece - 1].joinsNext;
    case joinsAfterRole:
        return split && split->pieces[row.piece].joinsNext;
    default:
        return {};
    }
}

QHash<int, QByteArray> ParagraphModel::roleNames() const
{
    return { { htmlRole, "html" }, { plainTextRole, "plainText" }, { paragraphIndexRole, "paragraphIndex" },
        { continuesBeforeRole, "continuesBefore" }, { continuesAfterRole, "continuesAfter" },
        { joinsBeforeRole, "joinsBefore" }, { joinsAfterRole, "joinsAfter" } };
}
