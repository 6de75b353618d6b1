#include "NoteEditor.h"

#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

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
    m_edit = new QTextEdit(this);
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
    return m_edit->toPlainText();
}

void NoteEditor::setText(const QString& text)
{
    m_edit->setPlainText(text);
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
