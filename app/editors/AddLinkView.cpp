/*
 * Builds the add-link sheet as a column of captioned fields with a paste, cancel and save footer,
 * and keeps the save button in step with the address and the saving state. On the first show it
 * focuses the address and takes the shown filter as the collection when the library has one by
 * that name. save() hands the fields to AppModel::add with a completion from beginSaving.
 */
#include "AddLinkView.h"

#include "EditorParts.h"
#include "NoteEditor.h"
#include "theme/PlainButton.h"
#include "theme/RoundedField.h"
#include "theme/ErrorLine.h"
#include "TagEditor.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/TuckleButton.h"

#include "Pasteboard.h"
#include "search/TextRules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

AddLinkView::AddLinkView(AppModel& model, QWidget* parent) : EditorSheet(model, 470, parent)
{
    setObjectName(QStringLiteral("addLinkView"));
    setWindowTitle(QStringLiteral("Add Link"));

    column()->addWidget(sheetHeading(QStringLiteral("A good find."), QStringLiteral("Give that link a little home.")));

    m_url = new RoundedField(QStringLiteral("https://…"));
    m_url->setObjectName(QStringLiteral("urlLineEdit"));
    column()->addWidget(EditorParts::captioned(QStringLiteral("WEB ADDRESS"), m_url, 8));
    m_title = new RoundedField(QStringLiteral("Something worth keeping"));
    m_title->setObjectName(QStringLiteral("titleLineEdit"));
    column()->addWidget(EditorParts::captioned(QStringLiteral("TITLE (OPTIONAL)"), m_title, 8));
    m_note = new NoteEditor(90);
    m_note->setObjectName(QStringLiteral("noteEditor"));
    column()->addWidget(EditorParts::captioned(QStringLiteral("NOTE"), m_note, 8));
    m_tags = new TagEditor;
    m_tags->setObjectName(QStringLiteral("tagEditor"));
    m_tags->setSuggestions(model.allTags());
    column()->addWidget(EditorParts::captioned(QStringLiteral("TAGS"), m_tags, 8));
    column()->addWidget(errorLine());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 8, 0, 0);
    m_pasteButton = new QuietButton(QStringLiteral("Paste URL"));
    m_pasteButton->setObjectName(QStringLiteral("pasteButton"));
    m_cancelButton = EditorParts::cancelButton();
    m_saveButton = new SageButton(QStringLiteral("Save link"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    footer->addWidget(m_pasteButton);
    footer->addStretch(1);
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    column()->addLayout(footer);

    connect(m_url, &QLineEdit::textChanged, this, &AddLinkView::updateSaveButton);
    connect(m_pasteButton, &QAbstractButton::clicked, this, &AddLinkView::pasteURL);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QAbstractButton::clicked, this, &AddLinkView::save);
    EditorParts::addSaveShortcuts(this, [this] { save(); });
    // The lambda captures only this, so it reads the model through the accessor; with m_tags as
    // context, the connection ends when the tag editor is destroyed.
    connect(&model, &AppModel::libraryChanged, m_tags, [this] { m_tags->setSuggestions(this->model().allTags()); });

    // Tab moves through the fields, then through the footer buttons from left to right.
    EditorParts::chainTabOrder({m_url, m_title, m_note->textEdit(), m_tags->inputField(), m_pasteButton, m_cancelButton, m_saveButton});
    // Sets the starting disabled state, since textChanged has not fired for the empty address.
    updateSaveButton();
}

void AddLinkView::showEvent(QShowEvent* event)
{
    EditorSheet::showEvent(event);
    // Only the first show focuses the address and picks the collection, so a sheet shown again
    // keeps both.
    if (m_appeared)
        return;
    m_appeared = true;
    m_url->setFocus(Qt::OtherFocusReason);
    // A filter that does not name a collection leaves the Inbox default.
    if (model().library().collections.contains(model().filter()))
        m_collection = model().filter();
}

void AddLinkView::updateSaveButton()
{
    m_saveButton->setText(isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Save link"));
    // Disabled while saving, so neither a second click nor the shortcut can start another save.
    m_saveButton->setEnabled(!isSaving() && Library::validatedURL(m_url->text()).has_value());
    m_saveButton->updateGeometry();
}

void AddLinkView::pasteURL()
{
    const std::shared_ptr<Pasteboard>& pasteboard = model().environment().pasteboard;
    const std::optional<QString> text = pasteboard ? pasteboard->string() : std::nullopt;
    if (text)
        m_url->setText(TextRules::trimmed(*text));
}

void AddLinkView::save()
{
    // The shortcut calls save() directly, so this repeats the button's enabled check.
    if (!m_saveButton->isEnabled())
        return;
    // The callback refreshes the button text and state once the save ends.
    const auto finished = beginSaving([this] { updateSaveButton(); });
    const QStringList tags = m_tags->tagsWithTypedText();
    // When add refuses at once, the completion is called here with false, so the save still ends
    // through the same path.
    if (!model().add(m_url->text(), m_title->text(), m_collection, m_note->text(), tags, finished))
        finished(false);
}
