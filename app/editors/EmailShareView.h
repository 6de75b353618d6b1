#pragma once

#include "library/SavedLink.h"

#include <QDialog>
#include <memory>
#include <optional>

class AppModel;
class ErrorLine;
class MailComposer;
class NoteEditor;
class QCheckBox;
class QuietButton;
class RoundedField;
class SageButton;

// The sheet that passes one saved link along by e-mail: a subject made from the link's title,
// the link's address, an optional note for this e-mail only, and "Open Mail ↗", which hands the
// message to the desktop's mail program (the user picks the recipient there). When no mail
// program takes it, the sheet says so and offers to copy the e-mail text instead. It never
// changes the library: the note edited here is this e-mail's only. Window-modal; open it with
// open(). Ctrl+Return opens the mail, Escape cancels, plain Return does nothing.
class EmailShareView : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 460;
    static const QString unavailableMessage;

    // The mail program comes from the model's environment; the clipboard too.
    EmailShareView(AppModel& model, const SavedLink& link, QWidget* parent = nullptr);
    ~EmailShareView() override;

    const SavedLink& link() const { return m_link; }
    // The e-mail's body as the sheet stands: the one-line title and the address, after the
    // edited note and a blank line when the note is included and not blank.
    QString body() const;

    // However the sheet ends, the share it was opened for ends with it.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMail();
    void copyText();
    void fail();

    AppModel& m_model;
    const SavedLink m_link;
    std::shared_ptr<MailComposer> m_service; // the composer the message went to

    RoundedField* m_subject = nullptr;
    QCheckBox* m_includeNote = nullptr;
    QWidget* m_noteBox = nullptr;
    NoteEditor* m_note = nullptr;
    ErrorLine* m_error = nullptr;
    QuietButton* m_copyButton = nullptr;
    SageButton* m_openButton = nullptr;
};
