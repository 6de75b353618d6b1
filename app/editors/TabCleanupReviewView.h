#pragma once

#include "browser/BrowserTabs.h"
#include "theme/TickList.h"

#include <QDialog>
#include <QList>
#include <QUuid>

class AppModel;
class DomainIconCache;
class QListView;
class PlainButton;
class SageButton;
class TabCleanupListModel;
struct TabCleanupDraft;

// The sheet that confirms a website cleanup before any tab closes: the proposed tabs grouped
// by website, each with a check box, and Close and Cancel. Window-modal; open it with open().
// It keeps no state: on every change it reads the model's review back and shows it only while
// it is the review it was opened for (else the heading alone); every click sends the whole new
// selection to the model. Return closes the ticked tabs (when there are any), Escape and
// Cancel end the review without closing anything; the model does the closing and reports it.
class TabCleanupReviewView : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 600;

    // The tabs of one website, in the review's order.
    struct Group {
        QString domain;
        QList<BrowserTabSnapshot> tabs;
        bool operator==(const Group&) const = default;
    };
    // The tabs grouped by website; the groups in name order (letter case ignored, digits by
    // value), equal names in the order they first appear.
    static QList<Group> grouped(const QList<BrowserTabSnapshot>& tabs);

    // The list's height: 55 px a tab, at most 390.
    static int listHeight(int tabs);
    // "Close 1 tab", else "Close 3 tabs" (also "Close 0 tabs").
    static QString closeTitle(int selected);

    TabCleanupReviewView(AppModel& model, const QUuid& draftID, QWidget* parent = nullptr);
    ~TabCleanupReviewView() override;

    QUuid draftID() const { return m_draftID; }

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The model's review when it is the one this sheet was opened for.
    const TabCleanupDraft* draft() const;
    void showDraft();
    void toggle(int row);
    void select(bool all);
    void confirm();

    AppModel& m_model;
    const QUuid m_draftID;
    DomainIconCache* m_icons;
    TabCleanupListModel* m_rows;

    QWidget* m_body = nullptr;
    TickList::Controls m_selection;
    QListView* m_list = nullptr;
    PlainButton* m_cancelButton = nullptr;
    SageButton* m_closeButton = nullptr;
};
