#pragma once

#include "EditorSheet.h"

#include "library/SavedLink.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

class DomainIcon;
class NoteEditor;
class PlainButton;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class SageButton;
class TagEditor;
class ThemedLabel;
class TuckleIconButton;

// The sheet in which the user looks at one saved link and edits its title, note and tags. It
// works on its own copy of the link, taken when it is built, and writes it back only through
// AppModel::update on Save (⌘Return; plain Return never saves), tags still typed in the tag
// field included; it closes (accept) when the model answers true and otherwise stays with the
// edits and shows the model's error. It also opens and copies the link (the sheet stays),
// archives or restores it (the sheet closes when the model reports a change) and, only once
// archived, deletes it for good after a confirmation. Cancel and Escape close it (reject) and
// drop the edits.
class LinkDetailView : public EditorSheet {
    Q_OBJECT
public:
    LinkDetailView(AppModel& model, const SavedLink& link, QWidget* parent = nullptr);

    // The working copy as the fields hold it now.
    SavedLink link() const;
    // "Saved from Manual · Jan 5, 2025".
    static QString savedFromLine(const SavedLink& link);

    void save();
    void openLink();
    void copyLink();
    void toggleArchived();
    // Asks "Delete this link?" in a window-modal box on this sheet.
    void confirmDelete();
    QMessageBox* deleteConfirmation() const { return m_confirmation; }
    QMenu* optionsMenu() const { return m_menu; }

private:
    void rebuildMenu();
    void updateSaveButton();

    SavedLink m_link;

    DomainIcon* m_icon = nullptr;
    ThemedLabel* m_domain = nullptr;
    ThemedLabel* m_savedFrom = nullptr;
    TuckleIconButton* m_openButton = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_address = nullptr;
    NoteEditor* m_note = nullptr;
    TagEditor* m_tags = nullptr;
    QToolButton* m_optionsButton = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QMessageBox> m_confirmation;
    PlainButton* m_cancelButton = nullptr;
    SageButton* m_saveButton = nullptr;
};
