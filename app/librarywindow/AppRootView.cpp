/*
 * Assembles the main window's content: a stack of the library, tags and settings screens beside
 * the action rail, plus sheet presenters for dialogs driven by model state. showSection maps the
 * model's section to a screen and resets the screen being entered, replacing settings with a new
 * instance each time. When the switch is animated and the window is visible, a snapshot of the old
 * screen fades out over the new one. Each presenter gets a function giving the current key, a
 * clear function and a factory, and syncs on its model signal. The detail and onboarding
 * presenters also sync on further signals.
 */
#include "AppRootView.h"

#include "ActionRail.h"
#include "LibraryView.h"
#include "SheetPresenter.h"
#include "TagsView.h"

#include "editors/AddLinkView.h"
#include "editors/EmailShareView.h"
#include "editors/LinkDetailView.h"
#include "editors/TabCleanupReviewView.h"
#include "model/AppModel.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"

#include "theme/AppAppearance.h"
#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace {

// Length of the section cross-fade, in milliseconds.
constexpr int sectionAnimationMs = 160;

std::optional<QString> shownWhen(bool shown)
{
    // Gives a presenter a constant key while its sheet should show and none otherwise.
    return shown ? std::optional<QString>(QStringLiteral("shown")) : std::nullopt;
}

} // namespace

AppRootView::AppRootView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("appRootView"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sections = new QStackedWidget(this);
    m_library = new LibraryView(model, m_sections);
    m_tags = new TagsView(model, m_sections);
    m_sections->addWidget(m_library);
    m_sections->addWidget(m_tags);
    m_settings = makeSettings();
    m_sections->addWidget(m_settings);
    row->addWidget(m_sections, 1);
    m_rail = new ActionRail(model, this);
    row->addWidget(m_rail);

    // The stored theme, for this window and, on every later change, for the application.
    if (const auto& defaults = model.environment().defaults) {
        Theme::tuckleAppearance(this, *defaults);
        UserDefaults* store = defaults.get();
        // Only the appearance key causes an application-wide appearance update; other keys are
        // ignored.
        connect(store, &UserDefaults::changed, this, [store](const QString& key) {
            if (key == AppAppearance::settingKey)
                Theme::setApplicationAppearance(AppAppearance::saved(*store));
        });
    }

    // The window opens with the keyboard focus on the screen itself, not in the search field.
    m_library->setFocusPolicy(Qt::ClickFocus);
    m_tags->setFocusPolicy(Qt::ClickFocus);
    // The library is the first page added, so it is the current screen before showSection runs.
    m_library->setFocus();

    connect(&model, &AppModel::sectionChanged, this, [this] { showSection(true); });
    // For the library section this returns at once, because the stack already shows the library,
    // and the library is not reset.
    showSection(false);
    addPresenters();
}

AppRootView::~AppRootView() = default;

QWidget* AppRootView::currentScreen() const
{
    return m_sections->currentWidget();
}

void AppRootView::focusSearch()
{
    if (m_model.section() == AppSection::library)
        m_library->focusSearch();
}

void AppRootView::showSection(bool animated)
{
    // Starts from the library, so every section value yields a screen.
    QWidget* next = m_library;
    switch (m_model.section()) {
    case AppSection::library: next = m_library; break;
    case AppSection::tags: next = m_tags; break;
    case AppSection::settings: next = m_settings; break;
    }
    QWidget* previous = m_sections->currentWidget();
    // Re-entering the current section does nothing, so the screen keeps its state.
    if (next == previous)
        return;
    // The screen entered starts afresh.
    if (next == m_library) {
        m_library->resetView();
    } else if (next == m_tags) {
        m_tags->resetView();
    } else if (previous) {
        // The settings screen keeps nothing between visits: a new one, on its first tab.
        QWidget* fresh = makeSettings();
        // The new settings screen takes the old one's index before the old one is removed, keeping
        // the page order.
        m_sections->insertWidget(m_sections->indexOf(m_settings), fresh);
        m_sections->removeWidget(m_settings);
        m_settings->deleteLater();
        m_settings = fresh;
        next = fresh;
    }

    // The focus goes to the screen entered, not to whichever of its controls comes first (a
    // focus ring on the back button of a screen just opened with the mouse).
    const auto focusEntered = [next] {
        // A screen with no focus policy is left without focus.
        if (next->focusPolicy() != Qt::NoFocus)
            next->setFocus(Qt::OtherFocusReason);
    };

    // The fade is skipped on the first show and while the window is hidden.
    if (animated && previous && isVisible()) {
        // The screen left fades out over the one entered.
        auto* fading = new QLabel(m_sections);
        fading->setObjectName(QStringLiteral("sectionFade"));
        // The old screen is grabbed before the switch, while it is still current.
        fading->setPixmap(previous->grab());
        fading->setGeometry(previous->geometry());
        fading->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* effect = new QGraphicsOpacityEffect(fading);
        fading->setGraphicsEffect(effect);
        // Switching first and raising the snapshot above it lets the new screen show through as
        // the snapshot's opacity goes from 1 to 0.
        m_sections->setCurrentWidget(next);
        fading->show();
        fading->raise();
        auto* fade = new QPropertyAnimation(effect, "opacity", fading);
        fade->setDuration(sectionAnimationMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        // The label owns the effect and the animation, so deleting it on finish frees all three.
        connect(fade, &QPropertyAnimation::finished, fading, &QObject::deleteLater);
        fade->start();
    } else {
        m_sections->setCurrentWidget(next);
    }
    // Focus moves only when a screen was shown before.
    if (previous)
        focusEntered();
}

QWidget* AppRootView::makeSettings()
{
    // The settings screen's close callback returns the model to the library.
    auto* settings = new SettingsView(m_model, [this] { m_model.setSection(AppSection::library); }, m_sections);
    settings->setObjectName(QStringLiteral("settingsView"));
    return settings;
}

void AppRootView::addPresenters()
{
    AppModel& model = m_model;
    auto add = [this](const QString& name, SheetPresenter::Current current, std::function<void()> clear,
                      SheetPresenter::Factory factory, auto changed) {
        auto* presenter = new SheetPresenter(this, std::move(current), std::move(clear), std::move(factory), this);
        m_presenters.insert(name, presenter);
        connect(&m_model, changed, presenter, &SheetPresenter::sync);
        // The first sync shows a sheet that was already requested before the presenter existed.
        presenter->sync();
    };
    add(QStringLiteral("add"), [&model] { return shownWhen(model.showingAdd()); },
        [&model] { model.setShowingAdd(false); },
        [&model](QWidget* parent) { return new AddLinkView(model, parent); }, &AppModel::showingAddChanged);
    add(QStringLiteral("detail"),
        [&model]() -> std::optional<QString> {
            const std::optional<SavedLink> link = model.selected();
            // The key is the link id, so selecting a different link gives a different key.
            return link ? std::optional(link->id.toString()) : std::nullopt;
        },
        [&model] { model.setSelectedID(std::nullopt); },
        [&model](QWidget* parent) -> QDialog* {
            const std::optional<SavedLink> link = model.selected();
            // The factory returns null when nothing is selected at the time it runs.
            return link ? new LinkDetailView(model, *link, parent) : nullptr;
        },
        &AppModel::selectedIDChanged);
    // Detail also syncs on library changes, so the selected link is looked up again after each
    // one.
    connect(&model, &AppModel::libraryChanged, m_presenters.value(QStringLiteral("detail")), &SheetPresenter::sync);
    add(QStringLiteral("share"),
        [&model]() -> std::optional<QString> {
            return model.sharingLink() ? std::optional(model.sharingLink()->id.toString()) : std::nullopt;
        },
        [&model] { model.setSharingLink(std::nullopt); },
        [&model](QWidget* parent) -> QDialog* {
            const std::optional<SavedLink>& link = model.sharingLink();
            return link ? new EmailShareView(model, *link, parent) : nullptr;
        },
        &AppModel::sharingLinkChanged);
    // The tour belongs to the library list: asked for from another screen (the settings'
    // "Show the quick tour"), it waits there until the user goes back to the library.
    add(QStringLiteral("onboarding"),
        [&model] { return shownWhen(model.showingOnboarding() && model.section() == AppSection::library); },
        [&model] { model.setShowingOnboarding(false); },
        [&model](QWidget* parent) { return new OnboardingView(model, parent); }, &AppModel::showingOnboardingChanged);
    // The onboarding condition reads the section, so a section change must re-sync it.
    connect(&model, &AppModel::sectionChanged, m_presenters.value(QStringLiteral("onboarding")), &SheetPresenter::sync);
    add(QStringLiteral("review"),
        [&model]() -> std::optional<QString> {
            return model.cleanupReview() ? std::optional(model.cleanupReview()->id.toString()) : std::nullopt;
        },
        [&model] { model.setCleanupReview(std::nullopt); },
        [&model](QWidget* parent) -> QDialog* {
            const std::optional<TabCleanupDraft>& review = model.cleanupReview();
            return review ? new TabCleanupReviewView(model, review->id, parent) : nullptr;
        },
        &AppModel::cleanupReviewChanged);
}

QWidget* AppRootView::sheet(const QString& name) const
{
    const SheetPresenter* presenter = m_presenters.value(name);
    // Returns null for a name no presenter was added under.
    return presenter ? presenter->sheet() : nullptr;
}
