/*
 * Builds and runs the sheet that sends one saved link by e-mail. The constructor fills a subject
 * field, a read-only address, a hideable note and the buttons from the link, and body() composes
 * the text from the current fields. openMail hands the subject and body to the environment's mail
 * composer and closes on success. Any failure instead shows the unavailable message and reveals a
 * copy button, whose handler puts the same body on the pasteboard and closes. done() clears the
 * model's sharing link for this link however the sheet ends.
 */
#include "EmailShareView.h"

#include "EditorParts.h"
#include "capture/EmailShare.h"
#include "MailComposer.h"
#include "NoteEditor.h"
#include "Pasteboard.h"
#include "theme/PlainButton.h"
#include "theme/RoundedField.h"
#include "UserDefaults.h"
#include "model/AppModel.h"
#include "theme/ErrorLine.h"
#include "theme/Palette.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

const QString EmailShareView::unavailableMessage =
    QStringLiteral("Mail isn’t available. Set up an email app, or copy this draft.");

namespace {

ThemedLabel* caption(const QString& text)
{
    auto* label = new ThemedLabel(text);
    label->setFont(Theme::font(11));
    label->setColorRole(PaletteColor::muted);
    label->setWordWrap(true);
    return label;
}

// The link's address in muted text, selectable, at most two lines, broken anywhere (addresses
// have no spaces to break at).
class AddressText : public QPlainTextEdit {
public:
    explicit AddressText(const QString& url) : QPlainTextEdit(url)
    {
        setObjectName(QStringLiteral("addressText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setFont(Theme::font(11));
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::ClickFocus);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // Fixed at two lines of its font plus 2 px, with both scroll bars off.
        setFixedHeight(2 * QFontMetrics(font()).lineSpacing() + 2);
        recolor();
    }

protected:
    bool event(QEvent* e) override
    {
        // The text colour is looked up through this widget, so it is looked up again when the
        // theme changes or the widget moves under a new parent.
        if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
            recolor();
        return QPlainTextEdit::event(e);
    }

private:
    void recolor()
    {
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, Palette::color(PaletteColor::muted, this));
        setPalette(p);
    }
};

} // namespace

EmailShareView::EmailShareView(AppModel& model, const SavedLink& link, QWidget* parent)
    : QDialog(parent), m_model(model), m_link(link)
{
    setObjectName(QStringLiteral("emailShareView"));
    setWindowTitle(QStringLiteral("Pass it along."));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(20);
    root->setSizeConstraint(QLayout::SetNoConstraint); // the height follows the content
    root->addWidget(sheetHeading(QStringLiteral("Pass it along."),
                                 QStringLiteral("A link, and a thought if you like.")));

    // The subject, and the address under it.
    auto* subjectGroup = new QWidget;
    auto* subjectLayout = new QVBoxLayout(subjectGroup);
    subjectLayout->setContentsMargins(0, 0, 0, 0);
    subjectLayout->setSpacing(7);
    subjectLayout->addWidget(fieldLabel(QStringLiteral("SUBJECT")));
    m_subject = new RoundedField(QStringLiteral("An article for you"));
    m_subject->setObjectName(QStringLiteral("subjectLineEdit"));
    // The field starts from the link's title. Whatever the user leaves in it is passed through
    // EmailShare::subject again when the mail opens.
    m_subject->setText(EmailShare::subject(link.title));
    subjectLayout->addWidget(m_subject);
    subjectLayout->addWidget(new AddressText(link.url));
    root->addWidget(subjectGroup);

    m_includeNote = new QCheckBox(QStringLiteral("Include a note"));
    m_includeNote->setObjectName(QStringLiteral("includeNoteCheckBox"));
    m_includeNote->setFont(Theme::font(12));
    root->addWidget(m_includeNote);

    // The note for this e-mail only, shown while it is included; hiding it keeps the text.
    m_noteBox = new QWidget;
    auto* noteLayout = new QVBoxLayout(m_noteBox);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(7);
    m_note = new NoteEditor(120);
    m_note->setObjectName(QStringLiteral("noteEditor"));
    // Starts as the saved note, but edits stay here: m_link is a const copy, and nothing writes
    // the note back.
    m_note->setText(link.note);
    noteLayout->addWidget(m_note);
    noteLayout->addWidget(
        caption(QStringLiteral("For this email only. Your saved note stays the same.")));
    m_noteBox->setVisible(false);
    root->addWidget(m_noteBox);

    root->addWidget(caption(QStringLiteral("Choose a recipient and send from Mail.")));

    m_error = new ErrorLine(11);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    // Starts empty; only fail() fills it.
    m_error->showMessage(std::nullopt);
    root->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_copyButton = new QuietButton(QStringLiteral("Copy email text"));
    m_copyButton->setObjectName(QStringLiteral("copyTextButton"));
    // Hidden until a send fails.
    m_copyButton->setVisible(false);
    buttons->addWidget(m_copyButton);
    buttons->addStretch(1);
    PlainButton* cancel = EditorParts::cancelButton();
    buttons->addWidget(cancel);
    buttons->addSpacing(8);
    m_openButton = new SageButton(QStringLiteral("Open Mail ↗"));
    m_openButton->setObjectName(QStringLiteral("openMailButton"));
    buttons->addWidget(m_openButton);
    root->addLayout(buttons);

    // Toggling only shows or hides the box. Whether the note goes into the mail is read from the
    // check box in body().
    connect(m_includeNote, &QCheckBox::toggled, m_noteBox, &QWidget::setVisible);
    connect(m_copyButton, &QAbstractButton::clicked, this, &EmailShareView::copyText);
    connect(cancel, &QAbstractButton::clicked, this, &EmailShareView::reject);
    connect(m_openButton, &QAbstractButton::clicked, this, &EmailShareView::openMail);
    // Ctrl+Return and keypad Ctrl+Enter open the mail while focus is inside the sheet.
    EditorParts::addSaveShortcuts(this, [this] { openMail(); });

    Theme::tuckleAppearance(this, *model.environment().defaults);
    // Called once the layout is complete, so the first fit measures every section.
    EditorParts::keepHeightFitted(this);
}

EmailShareView::~EmailShareView() = default;

QString EmailShareView::body() const
{
    return EmailShare::body(m_link, m_note->text(), m_includeNote->isChecked());
}

void EmailShareView::openMail()
{
    const QString text = body();
    const std::shared_ptr<MailComposer> composer = m_model.environment().mailComposer;
    // A missing composer and one that cannot compose both take the failure path, and the sheet
    // stays open.
    if (!composer || !composer->canCompose()) {
        fail();
        return;
    }
    // Held on the sheet before composing, so the sheet keeps a reference to the composer the
    // message went to for as long as it lives.
    m_service = composer;
    if (!composer->compose(EmailShare::subject(m_subject->text()), text)) {
        fail();
        return;
    }
    // Only a composer that accepted the message closes the sheet.
    accept();
}

void EmailShareView::fail()
{
    // Once shown, the failure and the copy button stay until the sheet closes.
    m_error->showMessage(unavailableMessage);
    // Calling this again just sets the same message and visibility.
    m_copyButton->setVisible(true);
}

void EmailShareView::copyText()
{
    // Without a pasteboard nothing is copied, yet the sheet still closes.
    if (const std::shared_ptr<Pasteboard>& pasteboard = m_model.environment().pasteboard)
        pasteboard->clearContentsAndSetString(body());
    accept();
}

void EmailShareView::done(int result)
{
    const std::optional<SavedLink>& sharing = m_model.sharingLink();
    // Compared by id, so a share of another link begun meanwhile is left in place. This runs for
    // accept and reject alike.
    if (sharing && sharing->id == m_link.id)
        m_model.setSharingLink(std::nullopt);
    QDialog::done(result);
}

void EmailShareView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole sheet is filled with the paper colour on each paint, and that shows through the
    // address text's transparent base.
    painter.fillRect(rect(), Palette::color(PaletteColor::paper, this));
}
