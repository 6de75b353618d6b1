#pragma once

#include "theme/TuckleSurface.h"

#include <QString>
#include <QTextEdit>

#include <functional>

// A plain-text field that keeps the note's own characters. Its document turns every line break
// (LF, CR LF, CR, U+2029) and each of its own frame marks (U+FDD0, U+FDD1) into a paragraph,
// and reading the document back as plain text would also rewrite no-break spaces and U+2028; so
// the note is kept beside the document and each edit is carried over into it. What the user
// never touched comes back exactly as it was set; typed and pasted text comes back as typed or
// pasted, a line break made with Return as LF.
class NoteTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit NoteTextEdit(QWidget* parent = nullptr);

    QString note() const { return m_note; }
    void setNote(const QString& note);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void followDocument();
    // Lets `insert` change the document and, when it put in just `given` for the selection,
    // puts `given` into the note as it is.
    void insertAsGiven(const QString& given, const std::function<void()>& insert);
    bool noteMatchesDocument() const;
    void matched(const QString& shown);

    QString m_note;
    // The document's text (paragraphs joined by U+2029) that m_note was last matched with.
    QString m_shown;
    // The first place the document changed since then (-1: nowhere).
    qsizetype m_changedFrom = -1;
    bool m_inserting = false;
};

// The multi-line note field of the add-link, link-detail and e-mail share sheets: plain text at
// 13 px with 4 px between lines on the card surface (radius 12), and the placeholder "Why did
// this catch your eye?" while the note is empty (a single space already hides it). The host
// chooses the height; the width is the layout's.
class NoteEditor : public TuckleSurface {
    Q_OBJECT
public:
    static const QString placeholder;

    explicit NoteEditor(int height, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    NoteTextEdit* textEdit() const { return m_edit; }

Q_SIGNALS:
    void textChanged();

protected:
    bool event(QEvent* event) override;

private:
    void applyColors();

    NoteTextEdit* m_edit;
};

// Plain-text editing with the editors' line spacing: every paragraph, typed or pasted, keeps
// `lineSpacing` px between its lines. Pasted content arrives as plain text.
void makePlainNoteEdit(QTextEdit* edit, int pixelSize, int lineSpacing);
