#pragma once

#include "theme/TuckleSurface.h"

class AppModel;
class QCheckBox;
class QVBoxLayout;
class ThemedLabel;

// A section of the settings that stands on its own: a leading-aligned column padded 20 px on
// every side, on the card surface (radius 14, not elevated).
class SettingsCard : public TuckleSurface {
    Q_OBJECT
public:
    explicit SettingsCard(int spacing, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// The pieces the settings sections are made of.
namespace SettingsPieces {

// A check box that mirrors one Boolean setting of the model: a click sets the model's value,
// and a change made anywhere else shows at once.
QCheckBox* modelToggle(const QString& text, AppModel& model, bool (AppModel::*value)() const,
                       void (AppModel::*setValue)(bool), void (AppModel::*changed)());

// An explanation under a control: 11 px, muted, wrapping onto as many lines as it needs.
ThemedLabel* explanation(const QString& text);

// A card of a caption, one switch and its explanation, 12 px apart.
SettingsCard* toggleCard(const QString& caption, QCheckBox* toggle, const QString& explanation);

} // namespace SettingsPieces
