/*
 * Edits a link's tag list as removable chips, with a text field and clickable completions, keeping
 * the list normalised. Typed text becomes tags on Return, a comma or Add; the path is commitInput,
 * then writeTags, which normalises and hands the result to setTags, which rebuilds the chips and
 * completions and emits tagsChanged. Every edit of the field recomputes the completions from the
 * typed text, the current tags and the suggestions. TagTabMonitor filters key presses for the
 * whole application so that a plain Tab in this field accepts the first completion, and
 * TagInputRow draws the field's surface and a border that follows the focus. Chips and completion
 * buttons are rebuilt from scratch each time and are deleted later, since one of them may still be
 * handling the click that caused the rebuild.
 */
#include "TagEditor.h"

#include "theme/PlainButton.h"
#include "TagFlowLayout.h"

#include "theme/SymbolTile.h"

#include "library/SavedLink.h"
#include "tags/TagCaseStyle.h"

#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kHint = QStringLiteral("Tab accepts the first suggestion · Return or comma adds · click a tag to remove");

// Text made only of spaces and tabs counts as blank, and so does empty text; any other character,
// a newline included, does not.
bool blankOfSpacesAndTabs(const QString& text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

// The input row: the number sign, the field and "Add" on a rounded field surface whose border
// turns sage while the field has the focus. A click on the row's padding focuses the field.
class TagInputRow : public QWidget {
public:
    explicit TagInputRow(QWidget* parent = nullptr) : QWidget(parent) {}

    void setField(QLineEdit* field)
    {
        m_field = field;
        // With the field as the focus proxy, focusing the row focuses the field.
        setFocusProxy(field);
        // The filter only exists to see the field's focus changes, so the border can be repainted.
        field->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        const bool focused = m_field && m_field->hasFocus();
        Shapes::paintOutlined(painter, bounds, 10, Palette::color(PaletteColor::surface, this),
                              focused ? Palette::color(PaletteColor::sage, this, 0.6)
                                      : Palette::color(PaletteColor::line, this));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_field)
            m_field->setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter never consumes the event; it only schedules a repaint.
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }

private:
    // A QPointer becomes null if the field is destroyed first, which the paint and mouse handlers
    // check for.
    QPointer<QLineEdit> m_field;
};

// Takes Tab for the tag field: a text field otherwise spends Tab on moving the focus. Watches
// the key presses of the whole application (before any widget sees them) and acts only on a
// Tab without Shift, Control, Alt or Meta that is delivered to its own field while that field
// has the key focus of the active window; then it asks `onTab` and swallows the key only when
// a completion was accepted. Every other key goes on unchanged, so a tag field in another
// window never sees this one's Tab.
class TagTabMonitor : public QObject {
public:
    TagTabMonitor(QWidget* field, std::function<bool()> onTab, QObject* parent)
        : QObject(parent), m_field(field), m_onTab(std::move(onTab))
    {
    }
    ~TagTabMonitor() override { stop(); }

    void start()
    {
        // Installing twice would filter every event twice, and with no application object there is
        // nothing to install on.
        if (m_installed || !QCoreApplication::instance())
            return;
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }

    void stop()
    {
        if (!m_installed)
            return;
        // The application object may be gone already during shutdown, so removal is skipped then.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        m_installed = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Most events leave here at once: anything that is not a key press for the watched field
        // while it holds the focus of the active window.
        if (event->type() != QEvent::KeyPress || watched != m_field || !enabled())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        constexpr Qt::KeyboardModifiers chord = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // Any held modifier lets the key through untouched, so focus movement keeps working.
        if (key->key() != Qt::Key_Tab || (key->modifiers() & chord))
            return false;
        // Returning true swallows the Tab; false passes it on, so Tab with no completion still
        // moves the focus.
        return m_onTab();
    }

private:
    bool enabled() const
    {
        return m_field && m_field->hasFocus() && m_field->window()->isActiveWindow();
    }

    QPointer<QWidget> m_field;
    std::function<bool()> m_onTab;
    bool m_installed = false;
};

TagEditor::TagEditor(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("tagChips"));
    m_chipLayout = new TagFlowLayout(6, m_chips);
    // Hidden until there is at least one tag; rebuildChips shows it.
    m_chips->hide();
    column->addWidget(m_chips);

    m_row = new TagInputRow(this);
    m_row->setObjectName(QStringLiteral("tagInputRow"));
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(12, 12, 12, 12);
    rowLayout->setSpacing(8);
    auto* number = new SymbolTile(QStringLiteral("number"), 12, QSize(14, 14), m_row);
    number->setSymbolColor(PaletteColor::muted);
    rowLayout->addWidget(number);
    m_field = new QLineEdit(m_row);
    m_field->setObjectName(QStringLiteral("tagInputLineEdit"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Add a tag…"));
    m_field->setFont(Theme::font(12));
    m_field->setTextMargins(0, 0, 0, 0);
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets TagInputRow's painted surface show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    rowLayout->addWidget(m_field, 1);
    m_addButton = PlainButton::sheet(QStringLiteral("Add"), PaletteColor::sage, m_row);
    m_addButton->setObjectName(QStringLiteral("tagAddButton"));
    m_addButton->setFont(Theme::font(12));
    // Add takes no focus, so clicking it leaves the focus in the field.
    m_addButton->setFocusPolicy(Qt::NoFocus);
    // Shown only while the field holds text that is not blank; see inputEdited.
    m_addButton->hide();
    rowLayout->addWidget(m_addButton);
    m_row->setField(m_field);
    column->addWidget(m_row);

    m_completionBox = new QWidget(this);
    m_completionBox->setObjectName(QStringLiteral("tagCompletions"));
    m_completionLayout = new TagFlowLayout(7, m_completionBox);
    m_completionBox->hide();
    column->addWidget(m_completionBox);

    auto* hint = new ThemedLabel(kHint, this);
    hint->setObjectName(QStringLiteral("tagHintLabel"));
    hint->setFont(Theme::font(10));
    hint->setColorRole(PaletteColor::muted);
    hint->setWordWrap(true);
    m_hint = hint;
    column->addWidget(hint);

    setFocusProxy(m_field);

    connect(m_field, &QLineEdit::returnPressed, this, &TagEditor::commitInput);
    connect(m_field, &QLineEdit::textChanged, this, &TagEditor::inputEdited);
    connect(m_addButton, &QAbstractButton::clicked, this, &TagEditor::commitInput);

    m_tabMonitor = new TagTabMonitor(m_field, [this] { return acceptFirstCompletion(); }, this);
    // The filter starts at once and stays installed for the editor's life, since the destructor
    // stops it.
    m_tabMonitor->start();

    rebuildCompletions();
}

TagEditor::~TagEditor() = default;

QString TagEditor::input() const
{
    return m_field->text();
}

void TagEditor::setInput(const QString& text)
{
    m_field->setText(text);
}

void TagEditor::setTags(const QStringList& tags)
{
    // An unchanged list means no rebuild and no tagsChanged signal.
    if (tags == m_tags)
        return;
    m_tags = tags;
    rebuildChips();
    rebuildCompletions();
    Q_EMIT tagsChanged();
}

void TagEditor::setSuggestions(const QStringList& suggestions)
{
    if (suggestions == m_suggestions)
        return;
    m_suggestions = suggestions;
    rebuildCompletions();
}

void TagEditor::writeTags(const QStringList& tags)
{
    setTags(SavedLink::normalizedTags(tags));
}

void TagEditor::inputEdited(const QString& text)
{
    // For example, "  " keeps Add hidden while " x" shows it.
    m_addButton->setVisible(!blankOfSpacesAndTabs(text));
    // A comma commits everything typed. The clear inside commitInput emits textChanged again, so
    // inputEdited runs a second time, nested, with empty text, and inputChanged is emitted twice.
    if (text.contains(u','))
        commitInput(); // empties the field, which comes back here without a comma
    else
        rebuildCompletions();
    Q_EMIT inputChanged();
}

void TagEditor::commitInput()
{
    const QStringList typed = SavedLink::parseTags(input());
    // The typed tags are added after the existing ones, and writeTags normalises the combined
    // list.
    writeTags(m_tags + typed);
    m_field->clear();
}

void TagEditor::addSuggestion(const QString& tag)
{
    writeTags(m_tags + QStringList{tag});
    m_field->clear();
    // Returns the focus to the field so typing can go on after a completion is clicked.
    m_field->setFocus(Qt::OtherFocusReason);
}

QStringList TagEditor::tagsWithTypedText() const
{
    // Reads only: nothing here clears the field or changes the tags.
    return SavedLink::normalizedTags(m_tags + SavedLink::parseTags(input()));
}

bool TagEditor::acceptFirstCompletion()
{
    const std::optional<QString> first = TagCompletion::firstMatch(input(), m_tags, m_suggestions);
    if (!first)
        return false;
    addSuggestion(*first);
    return true;
}

void TagEditor::removeTag(const QString& tag)
{
    QStringList kept = m_tags;
    // removeAll drops every entry equal to the tag, not only the first one.
    kept.removeAll(tag);
    setTags(kept);
}

namespace {

// Empties a flow layout; the buttons go later, since one of them may be handling its click.
void clearFlow(TagFlowLayout* layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hiding takes the widget off screen at once, while the deletion waits for the event
            // loop.
            widget->hide();
            widget->deleteLater();
        }
        // Only the layout's item wrapper is deleted here; the widget itself goes through
        // deleteLater.
        delete item;
    }
}

} // namespace

void TagEditor::rebuildChips()
{
    clearFlow(m_chipLayout);
    for (const QString& tag : std::as_const(m_tags)) {
        // Each chip shows the tag after a number sign and removes that tag when clicked.
        auto* chip = PlainButton::sheet(QStringLiteral("#") + tag, PaletteColor::sage, m_chips);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setFont(Theme::font(11));
        chip->setPadding(QMargins(9, 6, 9, 6));
        chip->setTrailingSymbol(QStringLiteral("xmark.bold"), 8, 5);
        chip->setCapsuleOpacity(0.08);
        chip->setFocusPolicy(Qt::NoFocus);
        const QString help = QStringLiteral("Remove tag ") + tag;
        chip->setToolTip(Theme::plainToolTip(help));
        chip->setAccessibleName(help);
        // The tag is captured by value, so the handler stays correct after m_tags changes.
        connect(chip, &QAbstractButton::clicked, this, [this, tag] { removeTag(tag); });
        m_chipLayout->addWidget(chip);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        chip->show();
    }
    m_chips->setVisible(!m_tags.isEmpty());
    // The flow layout keeps no cache; invalidating it and asking for new geometry makes the parent
    // request the height for the new rows again.
    m_chipLayout->invalidate();
    updateGeometry();
}

void TagEditor::rebuildCompletions()
{
    const QStringList completions = TagCompletion::matches(input(), m_tags, m_suggestions, completionLimit);
    // Rebuilding is skipped only when the list is the same and a button exists for each entry in
    // it.
    if (completions == m_completions && m_completionLayout->count() == completions.size())
        return;
    m_completions = completions;
    clearFlow(m_completionLayout);
    for (const QString& completion : completions) {
        auto* button = PlainButton::sheet(QStringLiteral("+ ") + completion, PaletteColor::muted, m_completionBox);
        button->setObjectName(QStringLiteral("tagCompletion"));
        button->setFont(Theme::font(11));
        button->setPadding(QMargins(0, 3, 0, 3));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(Theme::plainToolTip(QStringLiteral("Add existing tag ") + completion));
        // Clicking a completion adds exactly that text as a tag and clears the field.
        connect(button, &QAbstractButton::clicked, this, [this, completion] { addSuggestion(completion); });
        m_completionLayout->addWidget(button);
        button->show();
    }
    // The box is hidden when there is nothing to complete, so it takes no space.
    m_completionBox->setVisible(!completions.isEmpty());
    m_completionLayout->invalidate();
    updateGeometry();
}
