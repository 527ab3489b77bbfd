/*
 * Offers a list of stories to QML as rows, either as the whole Story or as single fields by role.
 */
#include "story_list_model.h"

StoryListModel::StoryListModel(QObject *parent)
    : IncrementalListModel(parent)
{ }

int StoryListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has a count of 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StoryListModel::data(const QModelIndex &index, int role) const
{
    // Rejects foreign and out-of-range indexes, which keeps the at() below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Story &story = m_rows.at(index.row());
    switch (role) {
    case StoryRole:
        return QVariant::fromValue(story);
    case Qt::DisplayRole:
    case TitleRole:
        return story.title;
    case SummaryRole:
        return story.summary;
    case CallToActionRole:
        return story.callToAction();
    default:
        return {};
    }
}

QHash<int, QByteArray> StoryListModel::roleNames() const
{
    return { { StoryRole, "story" }, { TitleRole, "title" }, { SummaryRole, "summary" },
        { CallToActionRole, "callToAction" } };
}

void StoryListModel::setStories(const QList<Story> &stories)
{
    // A story with the same slug but a new summary fails the first comparison and passes the
    // second.
    updateRows(
        m_rows, stories, [](const Story &a, const Story &b) { return a == b; },
        [](const Story &a, const Story &b) { return a.slug == b.slug; });
}
