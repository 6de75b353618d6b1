#pragma once

#include "theme/TuckleSurface.h"

#include <QString>

class QTextEdit;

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
    QTextEdit* textEdit() const { return m_edit; }

Q_SIGNALS:
    void textChanged();

protected:
    bool event(QEvent* event) override;

private:
    void applyColors();

    QTextEdit* m_edit;
};

// Plain-text editing with the editors' line spacing: every paragraph, typed or pasted, keeps
// `lineSpacing` px between its lines. Pasted content arrives as plain text.
void makePlainNoteEdit(QTextEdit* edit, int pixelSize, int lineSpacing);
