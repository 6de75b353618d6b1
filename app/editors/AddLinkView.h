#pragma once

#include "EditorSheet.h"

#include <QString>

class AppModel;
class NoteEditor;
class QLineEdit;
class QuietButton;
class PlainButton;
class SageButton;
class TagEditor;

// The sheet in which the user adds a link by hand: a web address, an optional title, a note
// and tags. Save (⌘Return; plain Return never saves) is enabled only while the address is a
// valid web address and hands everything to AppModel::add, tags still typed in the tag field
// included; the sheet closes (accept) when the model answers true, also for a link already in
// the library, and otherwise stays with its input and shows the model's error. The new link
// goes into the collection the library shows, or "Inbox" when it shows no collection.
// "Paste URL" fills the address from the clipboard. Cancel and Escape close it (reject)
// without a model call.
class AddLinkView : public EditorSheet {
    Q_OBJECT
public:
    explicit AddLinkView(AppModel& model, QWidget* parent = nullptr);

    QString collection() const { return m_collection; }

    void save();
    void pasteURL();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSaveButton();

    QString m_collection = QStringLiteral("Inbox");
    bool m_appeared = false;

    QLineEdit* m_url = nullptr;
    QLineEdit* m_title = nullptr;
    NoteEditor* m_note = nullptr;
    TagEditor* m_tags = nullptr;
    QuietButton* m_pasteButton = nullptr;
    PlainButton* m_cancelButton = nullptr;
    SageButton* m_saveButton = nullptr;
};
