#pragma once

#include "tags/TagSummary.h"

#include <QAbstractListModel>
#include <QList>

// The rows of the tags screen: one per tag, in the order shown. A row is painted only while it
// is on screen (TagListView), so ten thousand tags cost no more to show than ten.
class TagListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CountRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The name (display), "#" and the name (accessible text), the link count (accessible
    // description, and as a number under CountRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces the rows; rows equal to those listed change nothing.
    void setTags(const QList<TagSummary>& tags);
    const QList<TagSummary>& tags() const { return m_tags; }
    // A copy: acting on a tag can change the library, and with it these rows.
    TagSummary tag(int row) const { return m_tags.at(row); }
    // The row of the tag with exactly this name, or -1.
    int rowOf(const QString& name) const;

private:
    QList<TagSummary> m_tags;
};
