/*
 * Lays out and paints the toast's content for one notice. The constructor builds a row: a status
 * icon, a text column and a dismiss button. The column holds the title and the message, and adds
 * the link offer and the settings button only when the notice asks for them. Every button's click
 * calls the matching Actions function and does nothing when that function is empty. fittingSize
 * reports the fixed width and the layout's height at that width. paintEvent draws the outlined
 * card behind everything.
 */
#include "CaptureNoticeView.h"

#include "LineSpacedText.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The platform's standard orange in the light and the dark theme.
QColor systemOrange(const QWidget* widget)
{
    return Theme::appearanceOf(widget).isDark() ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

// The status icon: a symbol on a tinted rounded tile.
class NoticeStatusIcon : public QWidget {
public:
    NoticeStatusIcon(bool isError, QWidget* parent) : QWidget(parent), m_isError(isError)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Errors use orange and successes use the palette's sage. The tile is filled with that
        // same tint at 12% opacity, so the symbol and its tile share one hue.
        const QColor tint = m_isError ? systemOrange(this) : Palette::color(PaletteColor::sage, this);
        QColor fill = tint;
        fill.setAlphaF(0.12);
        painter.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), 11), fill);
        const int side = IconSet::pixelSizeForFont(15);
        // Centres a square of the icon's pixel size for a 15-point font in the 34-pixel tile. If
        // that size were 18, the square would start at (8, 8), since (34 − 18) / 2 = 8.
        const QRectF symbol(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
        IconSet::paint(painter, symbol, m_isError ? QStringLiteral("exclamationmark") : QStringLiteral("checkmark"),
                       tint);
    }

private:
    bool m_isError;
};

// A borderless text button in one palette colour.
class PlainTextButton : public QAbstractButton {
public:
    PlainTextButton(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Exactly the text's advance and line height, rounded up, with no padding. With the Fixed size
    // policy the button keeps this size, so the gap between the offer buttons comes only from the
    // layout's 16-pixel spacing.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // A pressed button draws at 0.6 opacity. There is no focus look because the button never
        // takes focus.
        painter.setPen(Palette::color(PaletteColor::sage, this, isDown() ? 0.6 : 1.0));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The "xmark" dismiss button: a 10-point symbol with 4 points around it.
class DismissButton : public QAbstractButton {
public:
    explicit DismissButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The symbol's pixel size plus 4 on each side, the same inset that paintEvent removes
        // before drawing the xmark.
        const int side = IconSet::pixelSizeForFont(10) + 8;
        setFixedSize(side, side);
        setAccessibleName(QStringLiteral("Dismiss notification"));
        setToolTip(QStringLiteral("Dismiss notification"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        IconSet::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), QStringLiteral("xmark"),
                       Palette::color(PaletteColor::muted, this, isDown() ? 0.6 : 1.0));
    }
};

} // namespace

CaptureNoticeView::CaptureNoticeView(CaptureNotice notice, Actions actions, QWidget* parent)
    : QWidget(parent), m_notice(std::move(notice)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("captureNoticeView"));
    // The title and message become the view's accessible name and description, so an assistive
    // tool reads the notice from the view itself.
    setAccessibleName(m_notice.title);
    setAccessibleDescription(m_notice.message);

    auto* row = new QHBoxLayout(this);
    // 18 on every side inside the card and 12 between the icon, the text column and the dismiss
    // button. The margins count toward fittingSize's height.
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);

    auto* icon = new NoticeStatusIcon(m_notice.isError, this);
    icon->setObjectName(QStringLiteral("statusIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Stretch factor 1 gives the text column all the width left over after the fixed-size icon and
    // the dismiss button.
    row->addLayout(column, 1);

    auto* title = new ThemedLabel(m_notice.title, this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(Theme::font(13, QFont::DemiBold));
    title->setColorRole(PaletteColor::ink);
    title->setWordWrap(true);
    column->addWidget(title);

    auto* message = new LineSpacedText(m_notice.message, Theme::font(12), PaletteColor::muted, 3, this);
    message->setObjectName(QStringLiteral("messageText"));
    column->addWidget(message);

    if (m_notice.clipboardURL) {
        auto* offer = new QHBoxLayout;
        offer->setContentsMargins(0, 4, 0, 0);
        offer->setSpacing(16);
        // The link is copied out of the notice, and both click handlers capture that copy by
        // value.
        const QString url = *m_notice.clipboardURL;
        auto* save = new PlainTextButton(QStringLiteral("Save"), Theme::font(12, QFont::DemiBold), this);
        save->setObjectName(QStringLiteral("saveButton"));
        auto* addNote = new PlainTextButton(QStringLiteral("Add note…"), Theme::font(12, QFont::DemiBold), this);
        addNote->setObjectName(QStringLiteral("addNoteButton"));
        // Save passes withNote false and Add note… passes true. Both hand over the same link, and
        // neither calls anything when saveClipboard is unset.
        connect(save, &QAbstractButton::clicked, this, [this, url] {
            if (m_actions.saveClipboard)
                m_actions.saveClipboard(url, false);
        });
        connect(addNote, &QAbstractButton::clicked, this, [this, url] {
            if (m_actions.saveClipboard)
                m_actions.saveClipboard(url, true);
        });
        offer->addWidget(save, 0, Qt::AlignVCenter);
        offer->addWidget(addNote, 0, Qt::AlignVCenter);
        offer->addStretch(1);
        column->addLayout(offer);
    }

    if (m_notice.opensAutomationSettings) {
        auto* settings = new PlainTextButton(QStringLiteral("Open Automation Settings ↗"),
                                             Theme::font(11, QFont::Medium), this);
        settings->setObjectName(QStringLiteral("automationSettingsButton"));
        connect(settings, &QAbstractButton::clicked, this, [this] {
            if (m_actions.openSettings)
                m_actions.openSettings();
        });
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(0, 4, 0, 0);
        holder->addWidget(settings);
        holder->addStretch(1);
        column->addLayout(holder);
    }

    auto* dismiss = new DismissButton(this);
    dismiss->setObjectName(QStringLiteral("dismissButton"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        if (m_actions.dismiss)
            m_actions.dismiss();
    });
    row->addWidget(dismiss, 0, Qt::AlignTop);

    // Width is fixed at 370. The height is left to fittingSize, which measures the wrapped text at
    // that width.
    setFixedWidth(width);
}

QSize CaptureNoticeView::fittingSize() const
{
    // The result includes the row's 18-pixel top and bottom margins. For example, a text column 60
    // tall, taller than the 34-pixel icon, gives 60 + 36 = 96.
    return {width, layout()->totalHeightForWidth(width)};
}

void CaptureNoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    // The rounded card has radius 22 and is filled with paper at 0.96 opacity and outlined with
    // line at 0.9. The panel's translucent background stays clear outside its corners.
    Shapes::paintOutlined(painter, card, 22, Palette::color(PaletteColor::paper, this, 0.96),
                          Palette::color(PaletteColor::line, this, 0.9));
}
