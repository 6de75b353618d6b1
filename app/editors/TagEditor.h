#pragma once

#include <QStringList>
#include <QWidget>

class PlainButton;
class QLabel;
class QLineEdit;
class TagFlowLayout;
class TagInputRow;
class TagTabMonitor;

// The tag control of every link editor: the link's tags as chips that go away when clicked, a
// field for new tags, up to six completions from the tags already in the library, and a hint.
// Return or a comma turns the typed text into tags; Tab, while the field has the key focus
// and a completion exists, adds the first completion (Shift-Tab and Tab without a completion
// move the focus as usual).
//
// The host reads the tags and the text still being typed when it saves (text never turned into
// chips is saved too) and gives the completion candidates: every tag in use in the library.
// Every change made here leaves the tags normalised (SavedLink::normalizedTags).
class TagEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int completionLimit = 6;

    explicit TagEditor(QWidget* parent = nullptr);
    ~TagEditor() override;

    QStringList tags() const { return m_tags; }
    void setTags(const QStringList& tags);
    QString input() const;
    void setInput(const QString& text);
    QStringList suggestions() const { return m_suggestions; }
    void setSuggestions(const QStringList& suggestions);

    // The completions on show: the candidates not on the link that contain the typed text,
    // written in its letter case.
    QStringList completions() const { return m_completions; }

    QLineEdit* inputField() const { return m_field; }

    // The tags with the text still in the field added, as a save takes them: the field's text
    // split at commas, normalised together with the tags.
    QStringList tagsWithTypedText() const;

    // The Tab action: adds the first completion of the typed text; false when there is none.
    bool acceptFirstCompletion();

Q_SIGNALS:
    void tagsChanged();
    void inputChanged();

private:
    void commitInput();
    void addSuggestion(const QString& tag);
    void removeTag(const QString& tag);
    void writeTags(const QStringList& tags);
    void rebuildChips();
    void rebuildCompletions();
    void inputEdited(const QString& text);

    QStringList m_tags;
    QStringList m_suggestions;
    QStringList m_completions;

    QWidget* m_chips = nullptr;
    TagFlowLayout* m_chipLayout = nullptr;
    TagInputRow* m_row = nullptr;
    QLineEdit* m_field = nullptr;
    PlainButton* m_addButton = nullptr;
    QWidget* m_completionBox = nullptr;
    TagFlowLayout* m_completionLayout = nullptr;
    QLabel* m_hint = nullptr;
    TagTabMonitor* m_tabMonitor = nullptr;
};
