#pragma once

#include "theme/TickList.h"

#include <QUuid>
#include <QWidget>

class AppModel;
class DomainIconCache;
class QListView;
class PlainButton;
class SageButton;
class TabSelectionListModel;
class TuckleSurface;
struct TabSelectionDraft;

// The content of the "Save selected tabs" panel: the captured tabs of a browser window, each
// with a check box, and Save and Cancel. It keeps no state: on every change it reads the
// model's tab selection back and shows it only while it is the draft it was opened for (else
// the heading alone); every click sends the whole new selection to the model. Return saves
// (when something is selected), Escape cancels; the model's callback closes the panel.
class TabSelectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 520;

    TabSelectionView(AppModel& model, const QUuid& draftID, QWidget* parent = nullptr);
    ~TabSelectionView() override;

    QUuid draftID() const { return m_draftID; }

    // The list's height: 58 px a link, at most 360.
    static int listHeight(int links);
    // "Save tab" for one selected link, else "Save 3 tabs" (also "Save 0 tabs").
    static QString saveTitle(int selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The model's draft when it is the one this view was opened for.
    const TabSelectionDraft* draft() const;
    void showDraft();
    void toggle(int row);
    void select(bool all);
    void save();
    void cancel();

    AppModel& m_model;
    const QUuid m_draftID;
    DomainIconCache* m_icons;
    TabSelectionListModel* m_rows;

    QWidget* m_body = nullptr;
    TickList::Controls m_selection;
    TuckleSurface* m_listSurface = nullptr;
    QListView* m_list = nullptr;
    PlainButton* m_cancelButton = nullptr;
    SageButton* m_saveButton = nullptr;
};
