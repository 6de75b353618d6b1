#pragma once

#include "model/CaptureDraft.h"

#include "library/SavedLink.h"

#include <QWidget>

class AppModel;
class PlainButton;
class QLineEdit;
class NoteTextEdit;
class SageButton;
class TagEditor;
class ThemedLabel;

// The capture editor's content, hosted by the shell's capture-editor panel: the just-captured
// link's title, a note and tags before it is saved. It edits a copy of the draft's link; Save
// (⌘Return from any field; plain Return never saves) hands it to AppModel::saveDraft, tags
// still typed in the tag field included, and the model closes the panel on success or reports
// a failure as a notice while the editor stays as it was. Cancel and Escape drop the draft
// (AppModel::draft cleared, closeCaptureEditor called) without saving. The note field takes the
// key focus when the view is shown. 460 px wide; the height follows the content.
class QuickCaptureView : public QWidget {
    Q_OBJECT
public:
    QuickCaptureView(AppModel& model, const CaptureDraft& draft, QWidget* parent = nullptr);

    const CaptureDraft& draft() const { return m_draft; }
    // The working copy as the fields hold it now.
    SavedLink link() const;
    bool isSaving() const { return m_saving; }

    void save();
    void cancel();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSaveButton();

    AppModel& m_model;
    CaptureDraft m_draft;
    bool m_saving = false;
    bool m_appeared = false;

    QLineEdit* m_title = nullptr;
    ThemedLabel* m_domain = nullptr;
    NoteTextEdit* m_note = nullptr;
    TagEditor* m_tags = nullptr;
    PlainButton* m_cancelButton = nullptr;
    SageButton* m_saveButton = nullptr;
};
