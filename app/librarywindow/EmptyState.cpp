/*
 * Builds the scrolling panel the list area shows when no link is visible, and keeps its text in
 * step with the model. The constructor lays out a column: the mark tile, a title, a message, and a
 * key-cap block holding the quick-save shortcut and a reassurance line. It then connects six model
 * signals to refresh and calls refresh once. refresh asks caseFor which of three cases holds,
 * rewrites the labels and hides the key-cap block in two of those cases. title, message and keyCap
 * read back what is on screen.
 */
#include "EmptyState.h"

#include "LibraryControls.h"

#include "model/AppModel.h"

#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThinScrollBar.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleMark.h"
#include "theme/TuckleSurface.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The brand mark on a soft sage tile.
class MarkTile : public QWidget {
public:
    // Fixed at 96 × 96 because paintEvent draws in hard-coded coordinates for exactly that square.
    explicit MarkTile(QWidget* parent) : QWidget(parent) { setFixedSize(96, 96); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A faint sage fill at opacity 0.055 in a continuous rounded rect of radius 25. The mark
        // is then inset 22 pixels on each side (22 + 52 + 22 = 96) in full-strength sage.
        painter.setBrush(Palette::color(PaletteColor::sage, this, 0.055));
        painter.drawPath(Shapes::continuousRoundedRect(QRectF(0, 0, 96, 96), 25));
        TuckleMark::paint(painter, QRectF(22, 22, 52, 52), Palette::color(PaletteColor::sage, this));
    }
    // Palette colours are looked up at paint time rather than stored, so repainting on the
    // appearance-change event is enough to follow a theme switch.
    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }
};

// Shared by the title, the message and the saved line. Text is centred and word-wrapped, so long
// text breaks into lines instead of widening the column. A nullopt colour is passed straight to
// setColorRole.
ThemedLabel* centredLabel(const QString& text, const QFont& font, std::optional<PaletteColor> color, QWidget* parent)
{
    auto* label = new ThemedLabel(text, parent);
    label->setFont(font);
    label->setColorRole(color);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

EmptyState::EmptyState(AppModel& model, QWidget* parent) : QScrollArea(parent), m_model(model)
{
    setObjectName(QStringLiteral("emptyState"));
    setFrameShape(QFrame::NoFrame);
    // Widget-resizable with the horizontal bar off, so the content always takes the viewport's
    // width and wraps. It scrolls only vertically, when the window is too short.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills its background, so whatever lies behind the
    // scroll area shows through.
    viewport()->setAutoFillBackground(false);
    useThinScrollBar(this);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(26, 44, 26, 44);
    column->setSpacing(0);
    column->addWidget(new MarkTile(content), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_title = centredLabel(QString(), Theme::font(22, QFont::DemiBold), std::nullopt, content);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    column->addWidget(m_title);
    column->addSpacing(12);
    m_message = centredLabel(QString(), Theme::font(12), PaletteColor::muted, content);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    column->addWidget(m_message);

    // The key cap and the saved line share one container, so refresh can show or hide both with a
    // single call.
    m_keyCap = new QWidget(content);
    auto* capColumn = new QVBoxLayout(m_keyCap);
    capColumn->setContentsMargins(0, 15, 0, 0);
    capColumn->setSpacing(18);
    auto* cap = new TuckleSurface(10, false, m_keyCap);
    auto* capLayout = new QVBoxLayout(cap);
    capLayout->setContentsMargins(17, 10, 17, 10);
    m_keyCapText = new ThemedLabel(QString(), cap);
    m_keyCapText->setObjectName(QStringLiteral("emptyStateKeyCap"));
    m_keyCapText->setFont(LibraryText::monospaced(17, QFont::Medium));
    capLayout->addWidget(m_keyCapText);
    capColumn->addWidget(cap, 0, Qt::AlignHCenter);
    m_savedLine = centredLabel(QStringLiteral("Saved instantly. Right here when you need it."), Theme::font(11),
                               PaletteColor::muted, m_keyCap);
    capColumn->addWidget(m_savedLine);
    column->addWidget(m_keyCap);
    // The trailing stretch keeps the column packed at the top when the viewport is taller than the
    // content.
    column->addStretch(1);
    setWidget(content);

    // Each of these signals can change either caseFor's answer or the shortcut label. The call
    // after the loop fills the labels for the model's current state, which would otherwise stay
    // blank until the first change.
    for (auto changed : {&AppModel::queryChanged, &AppModel::filterChanged, &AppModel::selectedTagChanged,
                         &AppModel::selectedDomainChanged, &AppModel::notesOnlyChanged, &AppModel::shortcutsChanged}) {
        connect(&model, changed, this, &EmptyState::refresh);
    }
    refresh();
}

// Order decides overlaps: a query or any refinement wins over the Archive filter, so searching an
// empty archive gives noMatch, not archiveEmpty. Only an exactly empty query counts as no query,
// so a query of blanks also gives noMatch.
EmptyState::Case EmptyState::caseFor(const AppModel& model)
{
    if (!model.query().isEmpty() || model.hasRefinements())
        return Case::noMatch;
    if (model.filter() == u"Archive")
        return Case::archiveEmpty;
    return Case::nothingYet;
}

QString EmptyState::quickShortcutLabel(const AppModel& model)
{
    // Uses the recorded quick-save shortcut if there is one, otherwise the action's default
    // shortcut.
    const auto found = model.shortcuts().constFind(CaptureAction::quick);
    return found != model.shortcuts().cend() ? found->label()
                                             : CaptureActions::defaultShortcut(CaptureAction::quick).label();
}

void EmptyState::refresh()
{
    switch (caseFor(m_model)) {
    case Case::noMatch:
        m_title->setText(QStringLiteral("No matching links."));
        m_message->setText(QStringLiteral("Try fewer words, another tag, or clear your filters."));
        m_keyCap->hide();
        break;
    case Case::archiveEmpty:
        m_title->setText(QStringLiteral("Nothing archived."));
        m_message->setText(QStringLiteral("Swipe left on a saved link to move it here."));
        m_keyCap->hide();
        break;
    case Case::nothingYet:
        m_title->setText(QStringLiteral("A little room for good things."));
        m_message->setText(QStringLiteral("Open a browser tab and press"));
        // The label is re-read on every refresh; that is why shortcutsChanged is among the
        // connected signals.
        m_keyCapText->setText(quickShortcutLabel(m_model));
        m_keyCap->show();
        break;
    }
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::message() const
{
    return m_message->text();
}

QString EmptyState::keyCap() const
{
    // Returns empty whenever the key-cap block is hidden. The inner label still holds the text
    // from the last nothingYet refresh, so it cannot be read directly.
    return m_keyCap->isHidden() ? QString() : m_keyCapText->text();
}
