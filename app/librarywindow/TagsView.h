#pragma once

#include "tags/TagSummary.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class MenuButton;
class PlainButton;
class QLineEdit;
#include <QMessageBox>
class QStackedWidget;
class TagListModel;
class TagListView;
class ThemedLabel;

// The tags screen: every tag of the library with its number of links, alphabetical or by number
// of links ("tagSummarySortOrder"); a tag opens the library filtered by it, and can be renamed
// everywhere or removed from every link after a confirmation. The screen owns no library data;
// its own state is the row being renamed, the rename draft and the tag awaiting removal, all
// forgotten when the screen is left. The rows are painted by TagListView, so the screen opens and
// a rename starts at once however many tags there are.
class TagsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString sortOrderKey = QStringLiteral("tagSummarySortOrder");

    explicit TagsView(AppModel& model, QWidget* parent = nullptr);

    // Back to the state of a screen just shown: no rename, no pending removal, the list at its
    // top.
    void resetView();

    TagSummarySortOrder sortOrder() const;
    void setSortOrder(TagSummarySortOrder order);
    // The tags in the order shown.
    QList<TagSummary> shownTags() const;

    std::optional<QString> editingTag() const { return m_editingTag; }
    QString draft() const { return m_draft; }
    std::optional<TagSummary> deletingTag() const { return m_deletingTag; }

    // What the rows' controls do (the rows call these; tests too).
    void choose(const TagSummary& tag);
    void beginRename(const TagSummary& tag);
    void setDraft(const QString& draft);
    void saveRename(const TagSummary& tag);
    void cancelRename();
    void askRemove(const TagSummary& tag);

    MenuButton* sortMenu() const { return m_sortMenu; }
    QMessageBox* removeConfirmation() const { return m_confirmation; }
    TagListView* list() const { return m_list; }
    // The row of a tag, by its name, or -1.
    int row(const QString& name) const;
    // The rename field while a row is in rename mode.
    QLineEdit* renameField() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Puts the rename editor on the row being renamed, if it is listed.
    void placeEditor();
    // Ends rename mode; the keyboard focus, if it was in the editor, goes back to the row.
    void endRename();

    AppModel& m_model;
    PlainButton* m_back;
    ThemedLabel* m_count;
    MenuButton* m_sortMenu;
    QStackedWidget* m_body;
    TagListModel* m_tags;
    TagListView* m_list;
    bool m_dirty = true;

    std::optional<QString> m_editingTag;
    QString m_draft;
    std::optional<TagSummary> m_deletingTag;
    QPointer<QMessageBox> m_confirmation;
};
