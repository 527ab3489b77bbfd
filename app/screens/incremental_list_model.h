#pragma once

// Brings a list model's rows from one list to the next with the fewest row signals: the rows
// both lists share at their start and end stay untouched, a middle of the same length whose
// items are the same things with new content is reported as changed data, any other middle is
// removed and inserted. A new list equal to the old one sends nothing, so a list the user is
// scrolling keeps its place when the catalog is refreshed without changes.

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

class IncrementalListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    // `equal(a, b)`: same content; `same(a, b)`: the same thing, whose content may have changed.
    template <typename T, typename Equal, typename Same>
    void updateRows(QList<T> &rows, QList<T> next, Equal equal, Same same)
    {
        const qsizetype before = rows.size();
        replaceRows(rows, std::move(next), equal, same);
        if (rows.size() != before)
            Q_EMIT countChanged();
    }

private:
    template <typename T, typename Equal, typename Same>
    void replaceRows(QList<T> &rows, QList<T> next, Equal equal, Same same)
    {
        const qsizetype shorter = std::min(rows.size(), next.size());
        qsizetype head = 0;
        while (head < shorter && equal(rows.at(head), next.at(head)))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && equal(rows.at(rows.size() - 1 - tail), next.at(next.size() - 1 - tail)))
            ++tail;
        const qsizetype oldMiddle = rows.size() - head - tail;
        const qsizetype newMiddle = next.size() - head - tail;
        if (oldMiddle == 0 && newMiddle == 0)
            return;
        if (oldMiddle == newMiddle) {
            bool sameThings = true;
            for (qsizetype i = head; i < head + oldMiddle && sameThings; ++i)
                sameThings = same(rows.at(i), next.at(i));
            if (sameThings) {
                for (qsizetype i = head; i < head + oldMiddle; ++i)
                    rows[i] = next.at(i);
                Q_EMIT dataChanged(index(int(head)), index(int(head + oldMiddle - 1)));
                return;
            }
        }
        if (oldMiddle > 0) {
            beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
            rows.remove(head, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows({}, int(head), int(head + newMiddle - 1));
            rows.insert(head, newMiddle, T {});
            std::copy(next.cbegin() + head, next.cbegin() + head + newMiddle, rows.begin() + head);
            endInsertRows();
        }
    }
};
