#pragma once

// The paragraphs of the chapter on show, one row each: the HTML block the reader renders and
// the plain text that screen readers read out.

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
    enum Role { htmlRole = Qt::UserRole + 1, plainTextRole };

    explicit ParagraphModel(QObject *parent = nullptr);

    // Replaces every row.
    void setParagraphs(const QStringList &paragraphs);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_paragraphs;
    // Made the first time a row is read: a chapter may hold thousands of paragraphs.
    mutable QList<std::optional<QString>> m_plainTexts;
};

// The text of a paragraph as it reads aloud: its words with white space collapsed, a line
// break between blocks (paragraphs, headings, list items, line breaks), and each picture's
// alternative text in the picture's place.
[[nodiscard]] QString readableText(const QString &html);
