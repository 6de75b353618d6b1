/*
 * Builds the keyboard-shortcut card. It has link buttons for the preset, the tour and a sample
 * popup, and for each capture action a row with a recorder, a reset button and an error line, kept
 * in two hashes keyed by action. The recorders and resets write only through the model. The card
 * then redraws the labels on shortcutsChanged and the error lines on shortcutErrorsChanged, so
 * what it shows always comes from the model.
 */
#include "ShortcutSettings.h"

#include "theme/ErrorLine.h"
#include "theme/PlainButton.h"
#include "SettingsCard.h"

#include "model/AppModel.h"
#include "system/ShortcutRecorder.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QString labelOf(const AppModel& model, CaptureAction action)
{
    // An action with no stored shortcut shows its built-in default's label.
    return model.shortcuts().value(action, CaptureActions::defaultShortcut(action)).label();
}
} // namespace

CaptureNotice ShortcutSettings::samplePopup()
{
    return CaptureNotice(QStringLiteral("No tabs to save"),
                         QStringLiteral("Open a web page first. Empty tabs and browser settings can’t be saved."),
                         true, false, std::nullopt);
}

ShortcutSettings::ShortcutSettings(AppModel& model, QWidget* parent) : SettingsCard(15, parent), m_model(model)
{
    setObjectName(QStringLiteral("shortcutSettings"));
    QVBoxLayout* column = body();

    column->addWidget(fieldLabel(QStringLiteral("KEYBOARD SHORTCUTS")));
    PlainButton* preset = PlainButton::link(QStringLiteral("Use memorable preset: ⇧⌘K / ⇧⌘N"));
    preset->setObjectName(QStringLiteral("memorablePresetButton"));
    connect(preset, &QAbstractButton::clicked, &model, [&model] { model.applyMemorableShortcuts(); });
    column->addWidget(preset, 0, Qt::AlignLeft);
    PlainButton* tour = PlainButton::link(QStringLiteral("Show the quick tour"));
    tour->setObjectName(QStringLiteral("showTourButton"));
    connect(tour, &QAbstractButton::clicked, &model, [&model] { model.setShowingOnboarding(true); });
    column->addWidget(tour, 0, Qt::AlignLeft);

    for (CaptureAction action : CaptureActions::allCases())
        column->addWidget(makeRow(action));

    column->addWidget(SettingsPieces::explanation(
        QStringLiteral("Click a shortcut, then press a new combination. Escape cancels.")));
    PlainButton* popup = PlainButton::link(QStringLiteral("Preview popup"));
    popup->setObjectName(QStringLiteral("previewPopupButton"));
    connect(popup, &QAbstractButton::clicked, &model, [&model] { model.notify(samplePopup()); });
    column->addWidget(popup, 0, Qt::AlignLeft);

    connect(&model, &AppModel::shortcutsChanged, this, &ShortcutSettings::showShortcuts);
    connect(&model, &AppModel::shortcutErrorsChanged, this, &ShortcutSettings::showErrors);
    // Errors are read once here. Labels need no first pass, since each row was made with the
    // current label.
    showErrors();
}

ShortcutSettings::~ShortcutSettings()
{
    // A recorder still recording ends when it is destroyed below, and the model answers at
    // once: this card must no longer hear it.
    disconnect(&m_model, nullptr, this, nullptr);
}

QWidget* ShortcutSettings::makeRow(CaptureAction action)
{
    auto* row = new QWidget;
    // Each object name joins the action's raw value with a role suffix, so every row's widgets can
    // be found by name.
    row->setObjectName(CaptureActions::rawValue(action) + QStringLiteral("ShortcutRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* line = new QHBoxLayout;
    auto* title = new ThemedLabel(CaptureActions::title(action));
    title->setFont(Theme::font(12, QFont::Medium));
    line->addWidget(title, 1);

    // The callbacks reach only the model: a recorder may end its recording (and call back)
    // while this card is being destroyed.
    AppModel* model = &m_model;
    // The first callback releases the capture hot keys. The second receives the optional recorded
    // shortcut and passes it to the model for this action.
    const ShortcutRecorder recorder{
        labelOf(m_model, action),
        [model] { model->hotkey().unregister(); },
        [model, action](std::optional<CaptureShortcut> shortcut) { model->configureShortcut(shortcut, action); }};
    RecorderButton* button = recorder.makeView();
    button->setObjectName(CaptureActions::rawValue(action) + QStringLiteral("RecorderButton"));
    // The fixed size keeps the recorders aligned whatever the label's length. With autoDefault
    // off, the button doesn't become a default button that Return would press.
    button->setFixedSize(145, 30);
    button->setAutoDefault(false);
    line->addWidget(button);
    m_recorders.insert(action, button);

    auto* reset = new PlainButton(QString(), Theme::font(12), PaletteColor::muted,
                                  PlainButton::Variant::settings);
    reset->setObjectName(CaptureActions::rawValue(action) + QStringLiteral("ResetButton"));
    reset->setLeadingSymbol(QStringLiteral("arrow.counterclockwise"));
    const QString help = QStringLiteral("Reset ") + CaptureActions::title(action) + QStringLiteral(" shortcut");
    // The tooltip is HTML-escaped because Qt may render tooltip text as rich text, while the
    // accessible name keeps the plain text.
    reset->setToolTip(help.toHtmlEscaped());
    reset->setAccessibleName(help);
    // Reset sends the built-in shortcut through the same configureShortcut call as a recording, so
    // its result and any error reach the card the same way.
    connect(reset, &QAbstractButton::clicked, model,
            [model, action] { model->configureShortcut(CaptureActions::defaultShortcut(action), action); });
    line->addWidget(reset);
    column->addLayout(line);

    auto* error = new ErrorLine(10);
    error->setObjectName(CaptureActions::rawValue(action) + QStringLiteral("ShortcutErrorLabel"));
    column->addWidget(error);
    m_errors.insert(action, error);
    return row;
}

void ShortcutSettings::showShortcuts()
{
    for (CaptureAction action : CaptureActions::allCases())
        m_recorders.value(action)->setCurrentLabel(labelOf(m_model, action));
}

void ShortcutSettings::showErrors()
{
    const QHash<CaptureAction, QString>& errors = m_model.shortcutErrors();
    for (CaptureAction action : CaptureActions::allCases()) {
        const auto found = errors.constFind(action);
        // An action missing from the model's error hash clears its line with std::nullopt, and a
        // present one shows that message.
        m_errors.value(action)->showMessage(found == errors.constEnd() ? std::nullopt
                                                                        : std::optional<QString>(*found));
    }
}
