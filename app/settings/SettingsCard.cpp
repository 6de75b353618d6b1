/*
 * Builds the settings card surface and three helpers that assemble cards. modelToggle binds a
 * check box to one Boolean model property in both directions, explanation makes the muted wrapping
 * note, and toggleCard stacks a caption, a toggle and its note into a new card.
 */
#include "SettingsCard.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

SettingsCard::SettingsCard(int spacing, QWidget* parent) : TuckleSurface(14, false, parent)
{
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(spacing);
}

namespace SettingsPieces {

QCheckBox* modelToggle(const QString& text, AppModel& model, bool (AppModel::*value)() const,
                       void (AppModel::*setValue)(bool), void (AppModel::*changed)())
{
    auto* toggle = new QCheckBox(text);
    toggle->setChecked((model.*value)());
    QObject::connect(toggle, &QCheckBox::clicked, &model, [&model, setValue](bool on) { (model.*setValue)(on); });
    QObject::connect(&model, changed, toggle, [toggle, &model, value] {
        // All of the box's signals are blocked while it is synced from the model, so the
        // programmatic setChecked, which emits toggled, reaches no other listener.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked((model.*value)());
    });
    return toggle;
}

ThemedLabel* explanation(const QString& text)
{
    auto* label = new ThemedLabel(text);
    label->setFont(Theme::font(11));
    label->setColorRole(PaletteColor::muted);
    label->setWordWrap(true);
    return label;
}

SettingsCard* toggleCard(const QString& caption, QCheckBox* toggle, const QString& text)
{
    auto* card = new SettingsCard(12);
    card->body()->addWidget(fieldLabel(caption));
    card->body()->addWidget(toggle);
    ThemedLabel* label = explanation(text);
    label->setObjectName(QStringLiteral("cardExplanationLabel"));
    card->body()->addWidget(label);
    return card;
}

} // namespace SettingsPieces
