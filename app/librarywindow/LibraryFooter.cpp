/*
 * Shows a footer bar whose left side is a stack of four status pages and whose right side is a
 * fixed lock icon with a privacy note; the footer paints its own tinted background and top rule.
 * Five model signals feed refresh, which picks the first page that applies (a pending archive
 * undo, then a toast, then a running capture, else the shortcut hint), fills in its texts and
 * shows it by using the State value as the stack index. statusText reads the texts of whichever
 * page refresh last chose. Two local widgets draw the saving spinner and the clickable shortcut
 * hint.
 */
#include "LibraryFooter.h"

#include "EmptyState.h"
#include "LibraryControls.h"
#include "theme/PlainButton.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace {

// Tints the notice icon of error toasts, replacing the muted role given with the symbol.
const QColor systemOrange(255, 149, 0);

// The small spinning indicator of a running capture.
class MiniSpinner : public QWidget {
public:
    explicit MiniSpinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(10, 10);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        // A loop count of -1 repeats the turn until hideEvent stops it, and each new angle
        // triggers a repaint.
        m_turn.setLoopCount(-1);
        // qOverload<> selects the no-argument QWidget::update among its overloads so it can serve
        // as the slot.
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // The animation runs only while the spinner is shown, so a spinner on a page the stack is not
    // showing does not keep repainting.
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre of the 10×10 widget so the rotation turns the arc in
        // place. drawArc counts in sixteenths of a degree, so 270 * 16 draws three quarters of a
        // circle, and the gap makes the turning visible.
        painter.translate(5, 5);
        painter.rotate(m_turn.currentValue().toDouble());
        painter.setPen(QPen(Palette::color(PaletteColor::muted, this), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(-3.5, -3.5, 7, 7), 0, 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

// The quick-save shortcut's key caps and what they do; opens the settings.
class ShortcutHint : public QAbstractButton {
public:
    explicit ShortcutHint(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setToolTip(QStringLiteral("Change capture shortcut"));
    }
    void setTexts(const QString& keys, const QString& words)
    {
        m_keys = keys;
        m_words = words;
        // Screen readers get the keys and the words as one phrase; updateGeometry is needed
        // because sizeHint depends on both texts.
        setAccessibleName(keys + QLatin1Char(' ') + words);
        updateGeometry();
        update();
    }
    QString keys() const { return m_keys; }
    QString words() const { return m_words; }
    QSize sizeHint() const override
    {
        const QFontMetricsF keys(keyFont());
        const QFontMetricsF words(Theme::font(10));
        // The width is the key advance, the 8-pixel gap used in paintEvent, and the word advance,
        // rounded up, plus 2. For example, 40.3 + 8 + 61.2 = 109.5 rounds to 110, giving a width
        // of 112. The height is the taller of the two fonts.
        return QSize(qCeil(keys.horizontalAdvance(m_keys) + 8 + words.horizontalAdvance(m_words)) + 2,
                     qCeil(qMax(keys.height(), words.height())));
    }

protected:
    static QFont keyFont() { return LibraryText::monospaced(11, QFont::Medium); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // While the button is pressed, both texts are drawn at 70% opacity as press feedback.
        const qreal opacity = isDown() ? 0.7 : 1.0;
        const QFontMetricsF keys(keyFont());
        painter.setFont(keyFont());
        painter.setPen(Palette::color(PaletteColor::sage, this, opacity));
        // The extra pixel of width keeps the last key glyph from being clipped by its rectangle.
        painter.drawText(QRectF(0, 0, keys.horizontalAdvance(m_keys) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_keys);
        painter.setFont(Theme::font(10));
        painter.setPen(Palette::color(PaletteColor::muted, this, opacity));
        painter.drawText(QRectF(keys.horizontalAdvance(m_keys) + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_words);
        if (hasFocus()) {
            painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.7), 1));
            // Insetting by half a pixel puts the 1-pixel focus ring on pixel centres, inside the
            // widget.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    // Colours are read from the palette at paint time, so an appearance change only needs a
    // repaint.
    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QAbstractButton::event(e);
    }

private:
    QString m_keys;
    QString m_words;
};

ThemedLabel* footerLabel(const QString& text, QWidget* parent)
{
    auto* label = new ThemedLabel(text, parent);
    label->setFont(Theme::font(10));
    label->setColorRole(PaletteColor::muted);
    return label;
}

// Zero margins let every page line up with the footer's own 26-pixel margins.
QHBoxLayout* statusRow(QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    return row;
}

} // namespace

LibraryFooter::LibraryFooter(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("libraryFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 15, 26, 15);
    row->setSpacing(7);
    m_status = new QStackedWidget(this);
    // The fixed vertical policy keeps the footer height steady when pages of different heights are
    // swapped.
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The undo bar.
    auto* undo = new QWidget(m_status);
    // Pages are added in State order (undo, notice, saving, hint), because refresh shows
    // int(m_state) as the stack index.
    auto* undoRow = statusRow(undo);
    undoRow->addWidget(new SymbolIcon(QStringLiteral("archivebox"), PaletteColor::sage, IconSet::pixelSizeForFont(10), undo));
    m_undoText = footerLabel(QString(), undo);
    m_undoText->setObjectName(QStringLiteral("undoArchiveLabel"));
    undoRow->addWidget(m_undoText);
    auto* undoButton = PlainButton::windowLink(QStringLiteral("Undo"), Theme::font(10), undo);
    undoButton->setObjectName(QStringLiteral("undoArchiveButton"));
    connect(undoButton, &QAbstractButton::clicked, this, [this] { m_model.undoArchive(); });
    undoRow->addWidget(undoButton);
    auto* dismiss = new PlainIconButton(QStringLiteral("xmark"), QStringLiteral("Dismiss undo"), PaletteColor::muted, 10, undo);
    dismiss->setObjectName(QStringLiteral("dismissUndoButton"));
    // Clearing the undo lets refresh move on to the next state once the model reports
    // archiveUndoChanged.
    connect(dismiss, &QAbstractButton::clicked, this, [this] { m_model.setArchiveUndo(std::nullopt); });
    undoRow->addWidget(dismiss);
    undoRow->addStretch(1);
    m_status->addWidget(undo);

    // The notice mirror.
    auto* notice = new QWidget(m_status);
    auto* noticeRow = statusRow(notice);
    m_noticeIcon = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), PaletteColor::sage, IconSet::pixelSizeForFont(10), notice);
    noticeRow->addWidget(m_noticeIcon);
    m_noticeTitle = footerLabel(QString(), notice);
    m_noticeTitle->setObjectName(QStringLiteral("noticeMirrorLabel"));
    noticeRow->addWidget(m_noticeTitle);
    noticeRow->addStretch(1);
    m_status->addWidget(notice);

    // A running capture.
    auto* saving = new QWidget(m_status);
    auto* savingRow = statusRow(saving);
    savingRow->addWidget(new MiniSpinner(saving));
    savingRow->addWidget(footerLabel(QStringLiteral("Saving…"), saving));
    savingRow->addStretch(1);
    m_status->addWidget(saving);

    // The shortcut hint.
    auto* hint = new QWidget(m_status);
    auto* hintRow = statusRow(hint);
    m_hint = new ShortcutHint(hint);
    m_hint->setObjectName(QStringLiteral("captureShortcutHint"));
    connect(m_hint, &QAbstractButton::clicked, this, [this] {
        // showSettings is a callable that may be unset, so it is checked before it is called.
        if (m_model.showSettings)
            m_model.showSettings();
    });
    hintRow->addWidget(m_hint);
    hintRow->addStretch(1);
    m_status->addWidget(hint);

    // A stretch of 1 gives the status stack all the free width and pushes the privacy note to the
    // right edge.
    row->addWidget(m_status, 1);
    row->addWidget(new SymbolIcon(QStringLiteral("lock"), PaletteColor::muted, IconSet::pixelSizeForFont(9), this));
    row->addWidget(footerLabel(QStringLiteral("Only on your Mac"), this));

    // All five signals share one signature, so their member pointers can be iterated over as one
    // list.
    for (auto changed : {&AppModel::archiveUndoChanged, &AppModel::toastChanged, &AppModel::isCapturingChanged,
                         &AppModel::shortcutsChanged, &AppModel::closeAfterQuickSaveChanged}) {
        connect(&model, changed, this, &LibraryFooter::refresh);
    }
    // The first refresh shows the right page before any signal arrives.
    refresh();
}

void LibraryFooter::refresh()
{
    // The branch order sets the priority: an undo hides a toast, a toast hides "Saving…", and the
    // hint shows only when nothing else applies.
    if (const auto& undo = m_model.archiveUndo()) {
        m_state = State::undo;
        m_undoText->setText(undo->message());
    } else if (const auto& toast = m_model.toast()) {
        m_state = State::notice;
        if (toast->isError) {
            // The icon is reused, so each branch sets its symbol and colour again; otherwise an
            // error's orange would remain on a later success.
            m_noticeIcon->setSymbol(QStringLiteral("exclamationmark.circle"), PaletteColor::muted);
            m_noticeIcon->setColor(systemOrange);
        } else {
            m_noticeIcon->setSymbol(QStringLiteral("checkmark.circle.fill"), PaletteColor::sage);
        }
        m_noticeTitle->setText(toast->title);
    } else if (m_model.isCapturing()) {
        m_state = State::saving;
    } else {
        m_state = State::hint;
        // m_hint is always the ShortcutHint made in the constructor, so this downcast holds.
        static_cast<ShortcutHint*>(m_hint)->setTexts(
            EmptyState::quickShortcutLabel(m_model),
            m_model.closeAfterQuickSave() ? QStringLiteral("to save & close a tab") : QStringLiteral("to save a tab"));
    }
    m_status->setCurrentIndex(int(m_state));
}

QString LibraryFooter::statusText() const
{
    switch (m_state) {
    // " Undo" is appended to match the visible button.
    case State::undo: return m_undoText->text() + QStringLiteral(" Undo");
    case State::notice: return m_noticeTitle->text();
    case State::saving: return QStringLiteral("Saving…");
    case State::hint: {
        const auto* hint = static_cast<const ShortcutHint*>(m_hint);
        return hint->keys() + QLatin1Char(' ') + hint->words();
    }
    }
    return {};
}

bool LibraryFooter::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void LibraryFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is the sidebar colour at 40%, and a 1-pixel top line at 50% separates the
    // footer from the list.
    painter.fillRect(rect(), Palette::color(PaletteColor::sidebar, this, 0.4));
    painter.fillRect(QRectF(0, 0, width(), 1), Palette::color(PaletteColor::line, this, 0.5));
}
