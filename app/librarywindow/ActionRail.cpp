/*
 * Builds the window's navigation rail: a fixed-width column holding two capsule groups of circular
 * RailButtons, centred vertically between stretches, and paints the capsules, a shadow and the
 * separator line. Each button is made by railButton, which records it in m_buttons and connects
 * its click to an optional action; the actions change the model's section or call the model's
 * callbacks. Clicks never change which button is selected, because RailButton ignores
 * nextCheckState. Instead, refresh runs at construction and on every sectionChanged, and checks
 * the Library, Tags or Settings button to match the model's section.
 */
#include "ActionRail.h"

#include "LibraryControls.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The rail is railWidth plus trailingPadding wide; the padding is a right margin, so the groups
// centre within the 68 px.
constexpr int railWidth = 68;
constexpr int trailingPadding = 8;
constexpr int groupPadding = 6;

} // namespace

RailButton::RailButton(const QString& title, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    // Checkable so that isChecked can hold the selection, which only setSelected changes.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(38, 38);
    setToolTip(title);
    setAccessibleName(title);
    // The title is also stored as the text, which ActionRail::button matches on.
    setText(title);
}

void RailButton::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

bool RailButton::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    // Only presses inside the circle of radius 19 count. Example: the corner (0,0) is about 26.9
    // px from the centre (19,19) and misses.
    return d.x() * d.x() + d.y() * d.y() <= 19.0 * 19.0;
}

bool RailButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void RailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button is drawn at 40% opacity.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF circle(0, 0, 38, 38);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteColor::sage, this, 0.14));
        painter.drawEllipse(circle);
    } else if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteColor::muted, this, 0.12));
        painter.drawEllipse(circle);
    }
    // The icon is centred on (19,19), the centre of the 38 px circle.
    const qreal side = IconSet::pixelSizeForFont(17);
    IconSet::paint(painter, QRectF(19 - side / 2, 19 - side / 2, side, side), m_icon,
                   Palette::color(isChecked() ? PaletteColor::sage : PaletteColor::muted, this));
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is inset by half its 1.5 px pen, so the stroke stays inside the widget.
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

ActionRail::ActionRail(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("actionRail"));
    setFixedWidth(railWidth + trailingPadding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, trailingPadding, 0);
    column->setSpacing(12);
    column->addStretch(1);

    // Each group is a plain widget named railGroup; paintEvent finds the groups by that name to
    // draw their capsules.
    auto group = [this](QVBoxLayout* into) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("railGroup"));
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(groupPadding, groupPadding, groupPadding, groupPadding);
        stack->setSpacing(5);
        into->addWidget(box, 0, Qt::AlignHCenter);
        return stack;
    };
    QVBoxLayout* primary = group(column);
    primary->addWidget(railButton(QStringLiteral("Library"), QStringLiteral("tray"), true,
                                  [this] { m_model.setSection(AppSection::library); }));
    primary->addWidget(railButton(QStringLiteral("Tags"), QStringLiteral("number"), true,
                                  [this] { m_model.setSection(AppSection::tags); }));
    // No action is given, so this button is disabled and left unconnected.
    primary->addWidget(railButton(QStringLiteral("Review importance"), QStringLiteral("checklist"), false, {}));
    // The separator: a 24 × 1 line with 5 above and below.
    auto* separator = new QWidget(this);
    separator->setObjectName(QStringLiteral("railSeparator"));
    // 11 px high, with paintEvent drawing the line at y 5, which leaves 5 px above and below it.
    separator->setFixedSize(24, 11);
    separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    primary->addWidget(separator, 0, Qt::AlignHCenter);
    primary->addWidget(railButton(QStringLiteral("Search open tabs"), QStringLiteral("rectangle.on.rectangle"), true, [this] {
        // showTabSearch and showSettings are optional callbacks on the model; a click does nothing
        // while they are unset.
        if (m_model.showTabSearch)
            m_model.showTabSearch();
    }));
    primary->addWidget(railButton(QStringLiteral("Add a link"), QStringLiteral("plus"), true, [this] {
        // Switches to the library before asking the model to present the add flow.
        m_model.setSection(AppSection::library);
        m_model.presentAdd();
    }));
    QVBoxLayout* secondary = group(column);
    secondary->addWidget(railButton(QStringLiteral("Settings"), QStringLiteral("slider.horizontal.3"), true, [this] {
        if (m_model.showSettings)
            m_model.showSettings();
    }));
    column->addStretch(1);
    // At least 12 above and below the groups.
    column->setContentsMargins(0, 12, trailingPadding, 12);

    connect(&model, &AppModel::sectionChanged, this, &ActionRail::refresh);
    refresh();
}

RailButton* ActionRail::railButton(const QString& title, const QString& icon, bool enabled, std::function<void()> action)
{
    auto* button = new RailButton(title, icon, this);
    button->setEnabled(enabled);
    // An empty action leaves the button unconnected.
    if (action)
        connect(button, &QAbstractButton::clicked, this, [action] { action(); });
    m_buttons.append(button);
    return button;
}

RailButton* ActionRail::button(const QString& title) const
{
    for (RailButton* button : m_buttons) {
        // Returns the first button whose title matches, or null; refresh needs Library, Tags and
        // Settings to exist.
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

QList<RailButton*> ActionRail::buttons() const
{
    return m_buttons;
}

void ActionRail::refresh()
{
    const AppSection section = m_model.section();
    button(QStringLiteral("Library"))->setSelected(section == AppSection::library);
    button(QStringLiteral("Tags"))->setSelected(section == AppSection::tags);
    button(QStringLiteral("Settings"))->setSelected(section == AppSection::settings);
}

bool ActionRail::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void ActionRail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Palette::color(PaletteColor::sidebar, this, 0.35));
    const auto groups = findChildren<QWidget*>(QStringLiteral("railGroup"));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QRectF capsule = QRectF(groups[i]->geometry());
        // A radius of half the width makes the capsule's ends fully round.
        const qreal radius = capsule.width() / 2;
        painter.setPen(Qt::NoPen);
        if (i == 0) {
            // The primary group floats: a soft shadow 8 px below it.
            for (int layer = 0; layer < 5; ++layer) {
                // Five layers, each at an alpha of int(255 × 0.22 / 6) = 9, spread 1.5 px further
                // out per side, 1 px further up and 2 px further down, so overlapping areas darken
                // towards the middle.
                painter.setBrush(QColor(0, 0, 0, int(255 * 0.22 / 6)));
                painter.drawPath(Shapes::continuousRoundedRect(
                    capsule.translated(0, 8).adjusted(-layer * 1.5, -layer, layer * 1.5, layer * 2), radius + layer));
            }
        }
        // A thin material over the rail's tint.
        Shapes::paintOutlined(painter, capsule, radius, Palette::color(PaletteColor::raised, this, 0.72),
                              Palette::color(PaletteColor::line, this, 0.8));
    }
    const auto separators = findChildren<QWidget*>(QStringLiteral("railSeparator"));
    for (QWidget* separator : separators)
        painter.fillRect(QRectF(separator->mapTo(this, QPoint(0, 5)), QSizeF(separator->width(), 1)),
                         Palette::color(PaletteColor::line, this));
}
