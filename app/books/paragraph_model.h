#pragma once

// The paragraphs of the chapter on show: one row for each paragraph, and for a paragraph that
// is laid out in pieces (paragraph_pieces.h) one row for each piece. A row holds the HTML the
// reader renders, the index of its paragraph (the unit of the reading position) and the
// plain text that screen readers read out: each row its own, so that a piece of a paragraph
// reads out what it shows, whichever rows the list has made.

#include "paragraph_pieces.h"
#include "readable_text.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQmlIntegration>

#include <optional>

class ParagraphModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reader's state makes the paragraph model")
public:
    enum Role {
        htmlRole = Qt::UserRole + 1,
        plainTextRole,
        paragraphIndexRole,
        // Whether the row continues the paragraph of the row before it, and whether the row
        // after it continues its paragraph.
        continuesBeforeRole,
        continuesAfterRole,
        // Whether the row's first block goes on from the last block of the row before it, and
        // whether its last block goes on in the row after it.
        joinsBeforeRole,
        joinsAfterRole,
    };

    explicit ParagraphModel(QObject *parent = nullptr);

    // Replaces every row. `split` names the paragraphs laid out in pieces, in paragraph order.
    void setParagraphs(const QStringList &paragraphs, const QList<SplitParagraph> &split = {});

    // The first row of a paragraph, clamped to the paragraphs there are; 0 without rows.
    Q_INVOKABLE [[nodiscard]] int rowOf(int paragraph) const;
    // The paragraph a row belongs to, clamped to the rows there are; 0 without rows.
    Q_INVOKABLE [[nodiscard]] int paragraphAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        int paragraph;
        int piece; // -1: the whole paragraph
        int split; // the paragraph's entry in m_split, -1 for one laid out whole
    };

    QStringList m_paragraphs;
    QList<SplitParagraph> m_split;
    QList<Row> m_rows;
    QList<int> m_firstRows;
    // Made the first time a row is read: a chapter may hold thousands of paragraphs.
    mutable QList<std::optional<QString>> m_plainTexts;
};
