/*
 * Builds the capture editor: a header, a card with the link's title field and its domain, a
 * fixed-height note card holding a NoteTextEdit, a captioned TagEditor, and a footer with a hint,
 * Cancel and Save. Every field starts from the draft's link. link() reads the fields back into a
 * copy of that link, so anything this view does not edit passes through unchanged. save() is
 * guarded by m_saving: it turns the button into "Saving…" and hands link() to AppModel::saveDraft
 * with a callback that turns it back only if the view still exists. cancel() clears the model's
 * draft before asking the model to close the editor.
 */
#include "QuickCaptureView.h"

#include "EditorParts.h"
#include "NoteEditor.h"
#include "theme/PlainButton.h"
#include "TagEditor.h"

#include "model/AppModel.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleMark.h"
#include "theme/TuckleSurface.h"

#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The view's one width: setFixedWidth uses it, and so does sizeHint, so the height is worked out
// for the width the view really has.
constexpr int kWidth = 460;

} // namespace

// m_draft is a value member, so later changes to the caller's draft never reach link().
QuickCaptureView::QuickCaptureView(AppModel& model, const CaptureDraft& draft, QWidget* parent)
    : QWidget(parent), m_model(model), m_draft(draft)
{
    setObjectName(QStringLiteral("quickCaptureView"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    const SavedLink& link = draft.link;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* mark = new TuckleMark;
    mark->setFixedSize(24, 24);
    header->addWidget(mark);
    auto* heading = new ThemedLabel(QStringLiteral("Save with a note"));
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setFont(Theme::font(17, QFont::Medium));
    header->addWidget(heading);
    header->addStretch(1);
    column->addLayout(header);

    auto* titleCard = new TuckleSurface(14, false);
    titleCard->setObjectName(QStringLiteral("titleCard"));
    auto* cardLayout = new QVBoxLayout(titleCard);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(6);
    m_title = new QLineEdit(link.title);
    m_title->setObjectName(QStringLiteral("titleLineEdit"));
    m_title->setPlaceholderText(QStringLiteral("Link title"));
    m_title->setFrame(false);
    m_title->setFont(Theme::font(14, QFont::Medium));
    // QLineEdit leaves the cursor after the text it was given. Putting it back at 0 shows a long
    // title from its start instead of scrolled to its end.
    m_title->setCursorPosition(0);
    QPalette titlePalette = m_title->palette();
    // A transparent Base lets the card's surface show through the field.
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(titlePalette);
    m_domain = new ThemedLabel(link.domain());
    m_domain->setObjectName(QStringLiteral("domainLabel"));
    m_domain->setFont(Theme::font(11));
    m_domain->setColorRole(PaletteColor::muted);
    m_domain->setIndent(2); // in line with the title's text, which the field insets by 2 px
    m_domain->setMinimumWidth(0);
    // With an Ignored width and a minimum of 0, a long domain never widens the card or the view;
    // the label is simply cut to the width the card gives it.
    m_domain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardLayout->addWidget(m_title);
    cardLayout->addWidget(m_domain);
    column->addWidget(titleCard);

    auto* noteCard = new TuckleSurface(10, false);
    noteCard->setObjectName(QStringLiteral("noteCard"));
    // A fixed 100 px card: a long note scrolls inside it instead of growing the view.
    noteCard->setFixedHeight(100);
    auto* noteLayout = new QVBoxLayout(noteCard);
    noteLayout->setContentsMargins(8, 8, 8, 8);
    m_note = new NoteTextEdit;
    m_note->setObjectName(QStringLiteral("noteTextEdit"));
    // A line spacing of 0 here gives every paragraph a line distance of 0. Tab leaves the field
    // instead of typing a tab, which the tab order below depends on.
    makePlainNoteEdit(m_note, 13, 0);
    // This comes after makePlainNoteEdit, so the spacing hook is already connected when the note's
    // paragraphs arrive. setNote keeps link.note exactly, so an untouched note is saved back
    // unchanged.
    m_note->setNote(link.note);
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::Base, Qt::transparent);
    m_note->setPalette(notePalette);
    noteLayout->addWidget(m_note);
    column->addWidget(EditorParts::captioned(QStringLiteral("NOTE"), noteCard, 7));

    m_tags = new TagEditor;
    m_tags->setObjectName(QStringLiteral("tagEditor"));
    m_tags->setTags(link.tags);
    // The suggestions are a snapshot; the libraryChanged connection below refreshes them, with
    // m_tags as its context.
    m_tags->setSuggestions(model.allTags());
    column->addWidget(EditorParts::captioned(QStringLiteral("TAGS"), m_tags, 7));

    auto* footer = new QHBoxLayout;
    auto* hint = new ThemedLabel(QStringLiteral("⌘↵ to save · Esc to cancel"));
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setFont(Theme::font(10));
    hint->setColorRole(PaletteColor::muted);
    footer->addWidget(hint);
    footer->addStretch(1);
    m_cancelButton = EditorParts::cancelButton();
    m_saveButton = new SageButton(QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    column->addLayout(footer);

    connect(m_cancelButton, &QAbstractButton::clicked, this, &QuickCaptureView::cancel);
    connect(m_saveButton, &QAbstractButton::clicked, this, &QuickCaptureView::save);
    EditorParts::addSaveShortcuts(this, [this] { save(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape fires wherever the focus is inside this view, including the note and tag fields.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QuickCaptureView::cancel);
    connect(&model, &AppModel::libraryChanged, m_tags, [this] { m_tags->setSuggestions(m_model.allTags()); });

    // The order is title, note, tag input, Cancel, Save.
    EditorParts::chainTabOrder({m_title, m_note, m_tags->inputField(), m_cancelButton, m_saveButton});
    // Appearance is applied only when the environment carries defaults.
    if (model.environment().defaults)
        Theme::tuckleAppearance(this, *model.environment().defaults);
    EditorParts::keepHeightFitted(this);
    // Sets the initial "Save" text and the enabled state before the view is first shown.
    updateSaveButton();
}

QSize QuickCaptureView::sizeHint() const
{
    return QSize(kWidth, layout()->totalHeightForWidth(kWidth));
}

// m_appeared makes the note take focus on the first show only. Later shows keep whatever focus the
// user left.
void QuickCaptureView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_note->setFocus(Qt::OtherFocusReason);
}

SavedLink QuickCaptureView::link() const
{
    // Starts from the draft's link so the fields this view does not show carry over as they were.
    SavedLink copy = m_draft.link;
    copy.title = m_title->text();
    // note() rather than the document's plain text, so the note keeps its own line breaks and
    // characters.
    copy.note = m_note->note();
    copy.tags = m_tags->tags();
    return copy;
}

void QuickCaptureView::updateSaveButton()
{
    m_saveButton->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_saveButton->setEnabled(!m_saving);
    // "Saving…" is wider than "Save", so the footer has to lay the button out again.
    m_saveButton->updateGeometry();
}

void QuickCaptureView::save()
{
    // A second save while one is in flight, from the button or a shortcut, is ignored.
    if (m_saving)
        return;
    // Words still in the tag field are saved too; the field keeps them.
    m_tags->setTags(m_tags->tagsWithTypedText());
    m_saving = true;
    updateSaveButton();
    // Once the file holds the link the model closes the editor, which may take this view with
    // it; until then Save stays off, and should the write fail the view stays as it is.
    QPointer<QuickCaptureView> self(this);
    // The bool is ignored: success and failure alike turn Save back on. After a success the view
    // may already be gone, and the QPointer catches that.
    const auto finished = [self](bool) {
        if (!self)
            return;
        self->m_saving = false;
        self->updateSaveButton();
    };
    // When saveDraft returns false, finished runs here so Save comes back on.
    if (!m_model.saveDraft(link(), finished))
        finished(false);
}

void QuickCaptureView::cancel()
{
    // The draft is cleared first. closeCaptureEditor is a callable member that may be empty, so it
    // is checked before the call.
    m_model.setDraft(std::nullopt);
    if (m_model.closeCaptureEditor)
        m_model.closeCaptureEditor();
}
