#include "NoteEditor.h"

#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// The marks QTextDocument keeps for the start and the end of a frame. Given as text, each
// starts a new paragraph, as a line break does.
constexpr char16_t beginningOfFrame = 0xFDD0;
constexpr char16_t endOfFrame = 0xFDD1;

bool isCrLf(const QString& text, qsizetype i)
{
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
}

// Whether the document, given `c` as text, starts a new paragraph there.
bool breaksParagraph(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == beginningOfFrame
        || c == endOfFrame;
}

// The text the document holds for `note`: every line break and frame mark one U+2029.
QString shownForm(const QString& note)
{
    QString shown;
    shown.reserve(note.size());
    for (qsizetype i = 0; i < note.size(); ++i) {
        const QChar c = note.at(i);
        if (isCrLf(note, i))
            ++i;
        shown.append(breaksParagraph(c) ? QChar(QChar::ParagraphSeparator) : c);
    }
    return shown;
}

// The place in `note` of the place `shownPosition` in its shown form (a CR LF is one place there).
qsizetype notePosition(const QString& note, qsizetype shownPosition)
{
    qsizetype i = 0;
    for (qsizetype shown = 0; shown < shownPosition && i < note.size(); ++shown)
        i += isCrLf(note, i) ? 2 : 1;
    return i;
}

// Text the document made without a note to go by: its paragraphs joined by LF.
QString noteForm(QString shown)
{
    shown.replace(QChar(QChar::ParagraphSeparator), u'\n');
    return shown;
}

// Puts `text` in place of note[from, to), two places that never fall inside a CR LF. A CR the
// change leaves right before an LF would make the two line breaks the document shows one: that
// CR becomes an LF.
void replaceInNote(QString& note, qsizetype from, qsizetype to, const QString& text)
{
    note.replace(from, to - from, text);
    for (const qsizetype seam : {from, from + text.size()})
        if (seam > 0 && seam < note.size() && isCrLf(note, seam - 1))
            note[seam - 1] = u'\n';
}

} // namespace

NoteTextEdit::NoteTextEdit(QWidget* parent) : QTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        m_changedFrom = m_changedFrom < 0 ? position : std::min<qsizetype>(m_changedFrom, position);
    });
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_inserting)
            followDocument();
    });
}

void NoteTextEdit::setNote(const QString& note)
{
    m_inserting = true;
    setPlainText(note);
    m_inserting = false;
    m_note = note;
    m_shown = document()->toRawText();
    m_changedFrom = -1;
}

bool NoteTextEdit::noteMatchesDocument() const
{
    return shownForm(m_note) == m_shown;
}

void NoteTextEdit::matched(const QString& shown)
{
    m_shown = shown;
    m_changedFrom = -1;
    // Should the document ever hold a note in a form not foreseen here, the note becomes what
    // the document shows rather than drift from it.
    if (!noteMatchesDocument())
        m_note = noteForm(m_shown);
}

void NoteTextEdit::followDocument()
{
    const QString shown = document()->toRawText();
    if (shown == m_shown || !noteMatchesDocument()) {
        matched(shown);
        return;
    }
    // The one changed stretch: everything before and after it is the same as last time. Within
    // a run of equal characters (line breaks, say) the change sits where the document made it.
    const qsizetype shorter = std::min(shown.size(), m_shown.size());
    const qsizetype headLimit = m_changedFrom < 0 ? shorter : std::min(shorter, m_changedFrom);
    qsizetype head = 0;
    while (head < headLimit && shown.at(head) == m_shown.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && shown.at(shown.size() - 1 - tail) == m_shown.at(m_shown.size() - 1 - tail))
        ++tail;
    const qsizetype from = notePosition(m_note, head);
    const qsizetype to = notePosition(m_note, m_shown.size() - tail);
    replaceInNote(m_note, from, to, noteForm(shown.mid(head, shown.size() - tail - head)));
    matched(shown);
}

void NoteTextEdit::insertAsGiven(const QString& given, const std::function<void()>& insert)
{
    const QTextCursor before = textCursor();
    const qsizetype start = before.selectionStart();
    const qsizetype end = before.selectionEnd();
    // A paste made by a key press comes here within the key press: it finishes first.
    const bool outer = std::exchange(m_inserting, true);
    insert();
    m_inserting = outer;
    const QString shown = document()->toRawText();
    if (!given.isEmpty() && noteMatchesDocument()
        && shown == m_shown.left(start) + shownForm(given) + m_shown.mid(end)) {
        const qsizetype from = notePosition(m_note, start);
        replaceInNote(m_note, from, notePosition(m_note, end), given);
        matched(shown);
        return;
    }
    followDocument();
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::InsertParagraphSeparator) && !isReadOnly()) {
        // Return starts a new line with an LF. QTextEdit's own Return, on an empty line whose
        // format is not the default one (every line here has its line spacing), only resets
        // that format and starts no line.
        insertAsGiven(QStringLiteral("\n"), [this] {
            QTextCursor cursor = textCursor();
            cursor.insertBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
        });
        event->accept();
        return;
    }
    // A typed character goes into the note as typed, a U+2029 included.
    insertAsGiven(event->text(), [this, event] { QTextEdit::keyPressEvent(event); });
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Pasted or dropped text goes into the note as it came, its own line breaks included.
    insertAsGiven(source ? source->text() : QString(), [this, source] { QTextEdit::insertFromMimeData(source); });
}

const QString NoteEditor::placeholder = QStringLiteral("Why did this catch your eye?");

void makePlainNoteEdit(QTextEdit* edit, int pixelSize, int lineSpacing)
{
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(Theme::font(pixelSize));
    edit->document()->setDefaultFont(Theme::font(pixelSize));
    edit->setTabChangesFocus(true);
    edit->viewport()->setAutoFillBackground(false);
    edit->setAutoFillBackground(false);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // New paragraphs take the format of the one they split from, so setting every paragraph
    // whenever the text changes keeps the spacing for typed and pasted text alike.
    const auto applySpacing = [edit, lineSpacing] {
        QTextDocument* document = edit->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().lineHeightType() == QTextBlockFormat::LineDistanceHeight
                && qFuzzyCompare(block.blockFormat().lineHeight(), qreal(lineSpacing)))
                continue;
            QTextBlockFormat format = block.blockFormat();
            format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
            QTextCursor cursor(block);
            cursor.joinPreviousEditBlock();
            cursor.setBlockFormat(format);
            cursor.endEditBlock();
        }
    };
    QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit, applySpacing);
    applySpacing();
}

NoteEditor::NoteEditor(int height, QWidget* parent) : TuckleSurface(12, false, parent)
{
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    // The document's own margin (4 px) adds to this, so text and placeholder sit 12–13 px in.
    layout->setContentsMargins(8, 9, 8, 8);
    m_edit = new NoteTextEdit(this);
    m_edit->setObjectName(QStringLiteral("noteTextEdit"));
    makePlainNoteEdit(m_edit, 13, 4);
    m_edit->setPlaceholderText(placeholder);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    applyColors();
    connect(m_edit, &QTextEdit::textChanged, this, &NoteEditor::textChanged);
}

QString NoteEditor::text() const
{
    return m_edit->note();
}

void NoteEditor::setText(const QString& text)
{
    m_edit->setNote(text);
}

bool NoteEditor::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
        applyColors();
    return TuckleSurface::event(e);
}

void NoteEditor::applyColors()
{
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Palette::color(PaletteColor::ink, this));
    p.setColor(QPalette::PlaceholderText, Palette::color(PaletteColor::muted, this, 0.7));
    m_edit->setPalette(p);
}
