/*
 * Builds the sheet that shows one saved link, edits its title, note and tags, and carries out its
 * actions through the model. The constructor lays out a header with the icon, domain and origin,
 * the editable fields, an options menu and the footer, then connects the buttons and Ctrl+Return
 * to their handlers. link() merges the field values into the copy taken at construction. Save,
 * open and copy pass that merged copy, while archive and delete use the stored copy's id and
 * state. Save, archive, restore and delete close the sheet on success; open and copy leave it
 * open.
 */
#include "LinkDetailView.h"

#include "EditorParts.h"
#include "NoteEditor.h"
#include "theme/AlertWidth.h"
#include "theme/PlainButton.h"
#include "theme/RoundedField.h"
#include "theme/ErrorLine.h"
#include "TagEditor.h"

#include "model/AppModel.h"
#include "theme/DomainIcon.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "days/LinkDay.h"
#include "days/ReferenceTime.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// The web address under the title: plain, selectable, wrapped anywhere (addresses have few
// spaces), at most three lines tall.
class AddressText : public QPlainTextEdit {
public:
    static constexpr int maximumLines = 3;

    AddressText(const QString& text, QWidget* parent = nullptr) : QPlainTextEdit(parent)
    {
        setObjectName(QStringLiteral("addressText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setFont(Theme::font(11));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // With no document margin, the text sits where heightForWidth measures it, since that
        // measurement uses a bare QTextLayout.
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setPlainText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Height-for-width lets the sheet's layout ask for the height at the width it actually
        // gives.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        applyColors();
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Measures with the same wrap mode and font as the widget, laying out lines until the text
        // runs out or three are made.
        QTextLayout layout(toPlainText(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (int lines = 0; lines < maximumLines; ++lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
        // Never shorter than one line of the font, which also covers empty text. For example, an
        // address that wraps to five lines at this width takes the height of its first three.
        return qCeil(std::max(height, qreal(QFontMetrics(font()).height())));
    }

    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(40, QFontMetrics(font()).height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // When a new width makes the fitted height wrong, the layout is asked to query it again.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

    bool event(QEvent* e) override
    {
        // The muted colour is looked up through this widget, so it is refreshed when the theme
        // changes or the widget gets a new parent.
        if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
            applyColors();
        return QPlainTextEdit::event(e);
    }

private:
    void applyColors()
    {
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, Palette::color(PaletteColor::muted, this));
        setPalette(p);
    }
};

} // namespace

QString LinkDetailView::savedFromLine(const SavedLink& link)
{
    // The saved time is shown as a short date in the system time zone and the current locale.
    const QString day = LinkDay::abbreviatedDate(ReferenceTime::toDateTime(link.createdAt),
                                                 QTimeZone::systemTimeZone(), QLocale());
    return QStringLiteral("Saved from ") + link.browser + QStringLiteral(" · ") + day;
}

LinkDetailView::LinkDetailView(AppModel& model, const SavedLink& link, QWidget* parent)
    : EditorSheet(model, 510, parent), m_link(link)
{
    setObjectName(QStringLiteral("linkDetailView"));
    setWindowTitle(QStringLiteral("Link Details"));

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    const QString domain = link.domain();
    m_icon = new DomainIcon(domain, link.url, link.iconURL);
    header->addWidget(m_icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(5);
    m_domain = new ThemedLabel(domain);
    m_domain->setObjectName(QStringLiteral("domainLabel"));
    m_domain->setFont(Theme::font(18, QFont::Medium));
    m_savedFrom = new ThemedLabel(savedFromLine(link));
    m_savedFrom->setObjectName(QStringLiteral("savedFromLabel"));
    m_savedFrom->setFont(Theme::font(11));
    m_savedFrom->setColorRole(PaletteColor::muted);
    // Ignored width and no minimum let a long domain or origin be clipped instead of widening the
    // fixed-width sheet. The stretch of 1 below gives the names the space between the icon and the
    // open button.
    for (ThemedLabel* label : {m_domain, m_savedFrom}) {
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(label);
    }
    header->addLayout(names, 1);
    m_openButton = new TuckleIconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open link"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    header->addWidget(m_openButton);
    column()->addLayout(header);

    m_title = new RoundedField(QStringLiteral("Title"));
    m_title->setObjectName(QStringLiteral("titleLineEdit"));
    m_title->setText(link.title);
    // Puts the cursor at the start so a long title shows its beginning.
    m_title->setCursorPosition(0);
    column()->addWidget(EditorParts::captioned(QStringLiteral("TITLE"), m_title, 8));

    m_address = new AddressText(link.url);
    column()->addWidget(m_address);

    m_note = new NoteEditor(130);
    m_note->setObjectName(QStringLiteral("noteEditor"));
    m_note->setText(link.note);
    column()->addWidget(EditorParts::captioned(QStringLiteral("A NOTE TO YOUR FUTURE SELF"), m_note, 8));

    m_tags = new TagEditor;
    m_tags->setObjectName(QStringLiteral("tagEditor"));
    m_tags->setTags(link.tags);
    // Suggestions come from every tag in the library and are refreshed on each libraryChanged
    // below.
    m_tags->setSuggestions(model.allTags());
    column()->addWidget(EditorParts::captioned(QStringLiteral("TAGS"), m_tags, 8));
    column()->addWidget(errorLine());

    auto* footer = new QHBoxLayout;
    auto* options = PlainButton::sheet(QString(), PaletteColor::ink);
    options->setObjectName(QStringLiteral("optionsButton"));
    options->setTrailingSymbol(QStringLiteral("ellipsis"), 16, 0);
    options->setFixedWidth(30);
    options->setAccessibleName(QStringLiteral("Options"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("optionsMenu"));
    // Lets the menu take the sheet's palette and font rather than the application's.
    m_menu->setAttribute(Qt::WA_WindowPropagation);
    rebuildMenu();
    connect(options, &QAbstractButton::clicked, this, [this, options] {
        m_menu->popup(options->mapToGlobal(QPoint(0, options->height())));
    });
    footer->addWidget(options);
    footer->addStretch(1);
    m_cancelButton = EditorParts::cancelButton();
    m_saveButton = new SageButton(QStringLiteral("Save changes"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    column()->addLayout(footer);

    connect(m_openButton, &QAbstractButton::clicked, this, &LinkDetailView::openLink);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QAbstractButton::clicked, this, &LinkDetailView::save);
    EditorParts::addSaveShortcuts(this, [this] { save(); });
    // m_tags is the connection's context, so the refresh stops once the tag editor is destroyed.
    connect(&model, &AppModel::libraryChanged, m_tags, [this] { m_tags->setSuggestions(this->model().allTags()); });

    EditorParts::chainTabOrder({m_title, m_note->textEdit(), m_tags->inputField(), m_openButton, options,
                                m_cancelButton, m_saveButton});
    updateSaveButton();
}

SavedLink LinkDetailView::link() const
{
    // Identity, address, archive state and the rest come from the construction copy; only the
    // three edited fields are read from the widgets.
    SavedLink copy = m_link;
    copy.title = m_title->text();
    copy.note = m_note->text();
    copy.tags = m_tags->tags();
    return copy;
}

void LinkDetailView::rebuildMenu()
{
    // The items depend on whether the stored copy is archived. An unarchived link gets Copy and
    // Archive; an archived one gets Copy, Restore, a separator and Delete.
    m_menu->clear();
    m_menu->addAction(QStringLiteral("Copy link"), this, &LinkDetailView::copyLink);
    if (!m_link.isArchived) {
        m_menu->addAction(QStringLiteral("Archive link"), this, &LinkDetailView::toggleArchived);
        return;
    }
    m_menu->addAction(QStringLiteral("Restore to library"), this, &LinkDetailView::toggleArchived);
    m_menu->addSeparator();
    QAction* remove = m_menu->addAction(QStringLiteral("Delete permanently…"), this, &LinkDetailView::confirmDelete);
    remove->setObjectName(QStringLiteral("deleteAction"));
}

void LinkDetailView::updateSaveButton()
{
    m_saveButton->setText(isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Save changes"));
    m_saveButton->setEnabled(!isSaving());
    // The label's width differs between the two texts, so the footer's layout is asked to measure
    // it again.
    m_saveButton->updateGeometry();
}

void LinkDetailView::save()
{
    // Ctrl+Return still reaches save() while the button is disabled, so a second save during the
    // first is dropped here.
    if (isSaving())
        return;
    // Text still in the tag field becomes chips now, so they show even if the save fails.
    m_tags->setTags(m_tags->tagsWithTypedText());
    const auto finished = beginSaving([this] { updateSaveButton(); });
    // link() is read only after the tags are settled, so typed tags are part of the update. A
    // false answer runs the callback at once with false: the saving flag clears and the sheet
    // stays with its edits.
    if (!model().update(link(), finished))
        finished(false);
}

void LinkDetailView::openLink()
{
    model().open(link());
}

void LinkDetailView::copyLink()
{
    model().copy(link());
}

void LinkDetailView::toggleArchived()
{
    QPointer<LinkDetailView> self(this);
    // Flips the state the sheet was opened with, by id. The guard lets the sheet be destroyed
    // during the model call without accept running on it afterwards.
    const bool changed = model().setArchived(!m_link.isArchived, {m_link.id});
    if (self && changed)
        accept();
}

void LinkDetailView::confirmDelete()
{
    // Only one confirmation shows at a time. With delete-on-close, the QPointer empties when the
    // box closes, so a later call can open a new one.
    if (m_confirmation)
        return;
    m_confirmation = new QMessageBox(this);
    m_confirmation->setObjectName(QStringLiteral("deleteConfirmation"));
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->setAttribute(Qt::WA_WindowPropagation);
    m_confirmation->setIcon(QMessageBox::Warning);
    m_confirmation->setWindowTitle(QStringLiteral("Delete this link?"));
    m_confirmation->setTextFormat(Qt::PlainText);
    m_confirmation->setText(QStringLiteral("Delete this link?"));
    m_confirmation->setInformativeText(QStringLiteral("This permanently removes the link and its note from Tuckery."));
    AlertWidth::apply(m_confirmation);
    QPushButton* cancel = m_confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    QPushButton* remove = m_confirmation->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteButton"));
    // Cancel is both the default and the escape button, so Return and Escape never delete.
    m_confirmation->setDefaultButton(cancel);
    m_confirmation->setEscapeButton(cancel);
    connect(m_confirmation, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        if (clicked != remove)
            return;
        QPointer<LinkDetailView> self(this);
        // Deletes the link as stored at construction, and closes the sheet only if the sheet
        // survived the call.
        model().deleteLink(m_link);
        if (self)
            accept();
    });
    m_confirmation->setWindowModality(Qt::WindowModal);
    m_confirmation->open();
}
