/*
 * Offers the usage owner a button that loads the anonymous activity report. Once loaded, it shows
 * a heading, one total per usage event and a footnote. The state is a loading flag, an optional
 * message, an optional report and the identity last seen, and every change ends in showState,
 * which derives all visibility and text from them. load asks the OwnerReportSource for the report
 * and stores either the report or the error message, and accountChanged discards both when the
 * identity changes. The view hides itself unless the source reports the current user as the usage
 * owner.
 */
#include "OwnerUsageView.h"

#include "theme/PlainButton.h"
#include "SettingsCard.h"

#include "analytics/OwnerReportSource.h"
#include "theme/Palette.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A whole number whose digits all take the width of the widest digit, so totals line up
// however they read.
class TabularNumber : public QWidget {
public:
    explicit TabularNumber(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFont(Theme::font(11));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setValue(qint64 value)
    {
        m_text = QString::number(value);
        setAccessibleName(m_text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The width is one cell per character: with the widest digit at 7 px, "1234" asks for 28
        // px however narrow its own digits are.
        return QSize(qCeil(cell() * m_text.size()), qCeil(metrics.height()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteColor::ink, this));
        const qreal w = cell();
        for (int i = 0; i < m_text.size(); ++i)
            painter.drawText(QRectF(i * w, 0, w, height()), Qt::AlignCenter, m_text.mid(i, 1));
    }

private:
    qreal cell() const
    {
        const QFontMetricsF metrics(font());
        qreal widest = 0;
        // Only the ten digits are measured, and the cell is recomputed from the current font on
        // every call.
        for (char digit = '0'; digit <= '9'; ++digit)
            widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
        return widest;
    }

    // Starts as "0", so the size hint is one cell wide before any value is set.
    QString m_text = QStringLiteral("0");
};

} // namespace

QString OwnerUsageView::loadTitle()
{
    return QStringLiteral("Load owner report · last 30 days");
}

QString OwnerUsageView::loadingTitle()
{
    return QStringLiteral("Loading…");
}

QString OwnerUsageView::heading(int days)
{
    return QStringLiteral("Anonymous activity · last ") + QString::number(days) + QStringLiteral(" days (UTC)");
}

QString OwnerUsageView::footnote()
{
    return QStringLiteral("Event totals, not unique people. Best-effort reporting excludes opted-out and "
                          "offline activity. Refresh to see new counts.");
}

OwnerUsageView::OwnerUsageView(OwnerReportSource& account, QWidget* parent)
    : QWidget(parent), m_account(&account), m_identity(account.currentIdentity())
{
    setObjectName(QStringLiteral("ownerUsageView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_button = PlainButton::link(loadTitle());
    m_button->setObjectName(QStringLiteral("loadOwnerReportButton"));
    connect(m_button, &QAbstractButton::clicked, this, &OwnerUsageView::load);
    column->addWidget(m_button, 0, Qt::AlignLeft);

    m_messageLabel = SettingsPieces::explanation(QString());
    m_messageLabel->setObjectName(QStringLiteral("ownerReportMessageLabel"));
    column->addWidget(m_messageLabel);

    m_reportBlock = new QWidget;
    m_reportBlock->setObjectName(QStringLiteral("ownerReportBlock"));
    auto* report = new QVBoxLayout(m_reportBlock);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(10);
    m_heading = new ThemedLabel(QString());
    m_heading->setObjectName(QStringLiteral("ownerReportHeadingLabel"));
    m_heading->setFont(Theme::font(12, QFont::Medium));
    report->addWidget(m_heading);
    for (UsageEvent event : UsageEvents::allCases()) {
        auto* row = new QWidget;
        row->setObjectName(UsageEvents::rawValue(event));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* title = new ThemedLabel(UsageEvents::title(event));
        title->setFont(Theme::font(11));
        auto* total = new TabularNumber;
        total->setObjectName(QStringLiteral("ownerReportTotal"));
        line->addWidget(title, 1);
        line->addWidget(total);
        report->addWidget(row);
        // m_totals is filled in allCases order, and showState relies on index i here matching
        // allCases()[i] there.
        m_totals.append(total);
    }
    ThemedLabel* note = new ThemedLabel(footnote());
    note->setFont(Theme::font(10));
    note->setColorRole(PaletteColor::muted);
    note->setWordWrap(true);
    report->addWidget(note);
    column->addWidget(m_reportBlock);

    connect(&account, &OwnerReportSource::changed, this, &OwnerUsageView::accountChanged);
    showState();
}

void OwnerUsageView::load()
{
    // A second click while a request is outstanding does nothing, and the button is also disabled
    // then.
    if (m_loading || !m_account)
        return;
    m_loading = true;
    // Clears the old message and switches the button to the loading title before the request
    // starts.
    m_message.reset();
    showState();
    m_account->loadUsageReport(this, [this](const Result<UsageReport, UsageReportError>& outcome) {
        if (outcome.ok()) {
            m_report = outcome.value();
        } else {
            // A failure drops any earlier report too, so stale totals are never shown next to an
            // error.
            m_report.reset();
            m_message = outcome.error().message;
        }
        m_loading = false;
        showState();
    });
}

void OwnerUsageView::accountChanged()
{
    const std::optional<QString> identity = m_account ? m_account->currentIdentity() : std::nullopt;
    // A different identity, including none at all, clears both the report and the message, so one
    // account's results never show for another. The same identity keeps them.
    if (identity != m_identity) {
        m_identity = identity;
        m_report.reset();
        m_message.reset();
    }
    showState();
}

void OwnerUsageView::showState()
{
    // For anyone but the owner the block takes no space. (Shown only once it has a parent:
    // a parentless widget shown would become a window of its own.)
    if (!m_account || !m_account->isUsageOwner())
        hide();
    else if (isHidden() && parentWidget())
        show();
    // While loading, the button reads "Loading…" and is disabled, and its geometry is refreshed
    // for the width of the new label.
    m_button->setLabel(m_loading ? loadingTitle() : loadTitle());
    m_button->setAccessibleName(m_button->text());
    m_button->setEnabled(!m_loading);
    m_button->updateGeometry();
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    m_reportBlock->setVisible(m_report.has_value());
    if (m_report) {
        m_heading->setText(heading(m_report->days));
        for (int i = 0; i < m_totals.size(); ++i)
            static_cast<TabularNumber*>(m_totals[i])->setValue(m_report->total(UsageEvents::allCases()[i]));
    }
}
