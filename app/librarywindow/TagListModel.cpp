/*
 * Serves a list of TagSummary as a flat list model, with the tag's name for display, "#" and the
 * name plus the link count for accessibility, and the count as a number under CountRole.
 */
#include "TagListModel.h"

#include "LibraryControls.h"

int TagListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tags.size());
}

QVariant TagListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty variant.
    if (!index.isValid() || index.row() >= m_tags.size())
        return {};
    const TagSummary& tag = m_tags.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return tag.name;
    case Qt::AccessibleTextRole: return QStringLiteral("#") + tag.name;
    case Qt::AccessibleDescriptionRole: return LibraryText::linkCount(tag.count);
    case CountRole: return tag.count;
    default: return {};
    }
}

void TagListModel::setTags(const QList<TagSummary>& tags)
{
    // An equal list skips the reset, so views keep their current row, editor and scroll position.
    if (tags == m_tags)
        return;
    beginResetModel();
    m_tags = tags;
    endResetModel();
}

int TagListModel::rowOf(const QString& name) const
{
    for (qsizetype row = 0; row < m_tags.size(); ++row) {
        if (m_tags.at(row).name == name)
            return int(row);
    }
    return -1;
}
