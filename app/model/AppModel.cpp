// The model's state, its settings and its start-up.
#include "AppModel.h"

#include "capture/ClipboardLink.h"
#include "UserDefaults.h"

#include "analytics/UsageService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
// The keys of the user defaults. kCaptureShortcut is read only by storedShortcuts, as a fallback
// for the quick action.
const QString kClipboardEnabled = QStringLiteral("clipboardEnabled");
const QString kAnalyticsEnabled = QStringLiteral("analyticsEnabled");
const QString kAutoTaggingEnabled = QStringLiteral("autoTaggingEnabled");
const QString kCloseAfterQuickSave = QStringLiteral("closeAfterQuickSave");
const QString kTabCleanupEnabled = QStringLiteral("tabCleanupEnabled");
const QString kTabCleanupApproval = QStringLiteral("tabCleanupApproval");
const QString kTabCleanupDomains = QStringLiteral("tabCleanupDomains");
const QString kCaptureShortcuts = QStringLiteral("captureShortcuts");
const QString kCaptureShortcut = QStringLiteral("captureShortcut");
const QString kHasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");

// The JSON array of strings stored under "tabCleanupDomains"; empty when missing or not one.
QStringList decodeDomains(const std::optional<QByteArray>& data)
{
    if (!data)
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList domains;
    for (const QJsonValue& value : document.array()) {
        // A single non-string element discards the whole list: ["a.com", 3] gives an empty list,
        // not ["a.com"].
        if (!value.isString())
            return {};
        domains.append(value.toString());
    }
    return domains;
}
} // namespace

QString AppModel::ArchiveUndo::message() const
{
    const qsizetype count = ids.size();
    // Only a count of exactly 1 takes the singular, so an empty set reads "0 links restored".
    return QString::number(count)
           + (count == 1 ? QStringLiteral(" link ") : QStringLiteral(" links "))
           + (archived ? QStringLiteral("archived") : QStringLiteral("restored"));
}

AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_file(m_environment.libraryPath)
{
    // Every later dereference of defaults relies on this store being present.
    if (!m_environment.defaults)
        m_environment.defaults = std::make_shared<UserDefaults>();

    // 1. The services and the settings, in declared order.
    AppEnvironment& env = m_environment;
    m_updater = std::make_unique<AppUpdater>(env.bundle);
    m_analytics = std::make_unique<UsageAnalytics>(env.usageServiceURL);
    OwnerReportSource::Configuration ownerReport = env.ownerReport;
    // Fallback order for the report's base address: the configuration's own, else the
    // environment's usage service URL, else UsageService::baseAddress().
    if (ownerReport.baseAddress.isEmpty())
        ownerReport.baseAddress = env.usageServiceURL.isEmpty() ? UsageService::baseAddress() : env.usageServiceURL;
    m_ownerReport = std::make_unique<OwnerReportSource>(std::move(ownerReport));
    m_clipboard = std::make_unique<ClipboardMonitor>(
        [](const QString& text) -> std::optional<QString> {
            // Clipboard text that ClipboardLink::parse accepts is passed on in the parsed
            // address's own text form; anything else answers nullopt.
            if (const std::optional<WebAddress> url = ClipboardLink::parse(text))
                return url->text();
            return std::nullopt;
        },
        env.pasteboard.get());
    // Must come before loadLibrary, analytics configuration and the clipboard start, which read
    // m_autoTaggingEnabled, m_analyticsEnabled and m_clipboardEnabled.
    readSettings();
    m_tabSearch = std::make_unique<TabSearchModel>(*env.workspace, env.scriptHost);
    m_captureService = std::make_unique<BrowserCapture>(*env.workspace, *env.windowServer,
                                                        *env.defaults,
                                                        env.bundle.identifier.value_or(QString()),
                                                        env.scriptHost);
    // Goes through now(), which answers 0.0 when the environment has no clock.
    m_captureService->setClock([this] { return now(); });
    // Only positive limits are passed on; 0 or a negative value leaves each service with its own
    // limit.
    if (env.captureTimeLimitMs > 0)
        m_captureService->setCaptureTimeLimitMs(env.captureTimeLimitMs);
    if (env.scriptTimeLimitMs > 0)
        m_captureService->setScriptTimeLimitMs(env.scriptTimeLimitMs);
    m_tabCleanupService = std::make_unique<BrowserTabCleanupService>(*env.workspace, env.scriptHost);
    // The script limit reaches all three script users; the capture limit reaches only the capture
    // service.
    if (env.scriptTimeLimitMs > 0) {
        m_tabSearch->setScriptTimeLimitMs(env.scriptTimeLimitMs);
        m_tabCleanupService->setScriptTimeLimitMs(env.scriptTimeLimitMs);
    }
    m_hotkey = std::make_unique<GlobalShortcut>(env.hotKeys.get());

    // 2.–3. The library file location is fixed above; the shortcuts.
    m_shortcuts = storedShortcuts();

    // 4. The tab search saves an open tab through the model.
    QPointer<AppModel> self(this);
    m_tabSearch->setSave([self](const OpenBrowserTab& tab, std::function<void(bool)> answer) {
        // The QPointer turns into null once the model is destroyed. The caller then still gets
        // exactly one answer, false, instead of a call on a dead model.
        if (self)
            self->saveOpenTab(tab, std::move(answer));
        else
            answer(false);
    });

    // 5.–6. The library and the onboarding flag; the writer starts from the library as loaded.
    std::optional<StoredLibrary> stored = loadLibrary();
    // Must come after loadLibrary, which supplies stored. The getter returns a reference to
    // m_library, so the writer reads the library as it is when it asks, not a copy taken here.
    m_writer = std::make_unique<LibraryWriter>(m_file, m_library, std::move(stored),
                                               [this]() -> const Library& { return m_library; });
    // Each write's outcome comes back through libraryWritten.
    connect(m_writer.get(), &LibraryWriter::written, this, &AppModel::libraryWritten);
    // Quitting waits for the last change to reach the file (the destructor waits as well).
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppModel::flush);

    // 7. Usage counting.
    m_analytics->configure(m_analyticsEnabled);
    record(UsageEvent::appOpened);

    // 8. Clipboard offers.
    m_clipboard->onLink = [self](const QString& url) {
        // Clipboard links that arrive after the model is gone are dropped.
        if (self)
            self->offerClipboard(url);
    };
    // The monitor runs only while the setting is on; setClipboardEnabled starts or stops it later.
    if (m_clipboardEnabled)
        m_clipboard->start();

    // 9. The global hot keys.
    m_hotkey->action = [self](CaptureAction action) {
        if (self)
            self->capture(action);
    };
    // registerShortcuts answers the actions it could not register; only those get an error entry.
    // The hash is set directly, without shortcutErrorsChanged, because no view can be connected
    // while the constructor runs.
    const QList<CaptureAction> failed = m_hotkey->registerShortcuts(m_shortcuts);
    for (CaptureAction action : failed)
        m_shortcutErrors.insert(action, QStringLiteral("Already in use. Choose another shortcut."));
}

AppModel::~AppModel() = default; // the writer waits for its last write

void AppModel::readSettings()
{
    const UserDefaults& defaults = *m_environment.defaults;
    // The fallbacks passed here match the member initialisers in the header: clipboard off,
    // analytics on, auto-tagging on, close after quick save off, tab cleanup off.
    m_clipboardEnabled = defaults.boolValue(kClipboardEnabled, false);
    m_analyticsEnabled = defaults.boolValue(kAnalyticsEnabled, true);
    m_autoTaggingEnabled = defaults.boolValue(kAutoTaggingEnabled, true);
    m_closeAfterQuickSave = defaults.boolValue(kCloseAfterQuickSave, false);
    m_tabCleanupEnabled = defaults.boolValue(kTabCleanupEnabled, false);
    // Any stored approval other than exactly "immediate", including a missing one, gives ask.
    m_tabCleanupApproval = defaults.stringValue(kTabCleanupApproval) == u"immediate"
                               ? TabCleanupApproval::immediate
                               : TabCleanupApproval::ask;
    m_tabCleanupDomains = decodeDomains(defaults.dataValue(kTabCleanupDomains));
}

AppModel::Shortcuts AppModel::storedShortcuts() const
{
    const UserDefaults& defaults = *m_environment.defaults;
    Shortcuts saved;
    // A map that is missing or does not decode counts as empty.
    if (const std::optional<QByteArray> data = defaults.dataValue(kCaptureShortcuts)) {
        if (auto decoded = CaptureShortcutMap::decode(*data))
            saved = *decoded;
    }
    std::optional<CaptureShortcut> legacy;
    if (const std::optional<QByteArray> data = defaults.dataValue(kCaptureShortcut))
        legacy = CaptureShortcut::fromJsonData(*data);

    Shortcuts shortcuts;
    // Precedence for each action: its entry in the saved map, then the single stored shortcut for
    // the quick action only, then the action's default. For example, with a saved map lacking
    // quick and a stored single shortcut, quick gets that shortcut and every other unsaved action
    // its default. The result has an entry for every action in allCases.
    for (CaptureAction action : CaptureActions::allCases()) {
        if (saved.contains(action))
            shortcuts.insert(action, saved.value(action));
        else if (action == CaptureAction::quick && legacy)
            shortcuts.insert(action, *legacy);
        else
            shortcuts.insert(action, CaptureActions::defaultShortcut(action));
    }
    return shortcuts;
}

std::optional<StoredLibrary> AppModel::loadLibrary()
{
    // m_loadFailed makes every later write refuse. The views are still reset on the empty library
    // so the list views work, and nullopt leaves the writer without a stored layout.
    if (m_file.path().isEmpty()) {
        // Without a data folder there is nowhere safe to keep the library: never fall back to
        // a path relative to the working folder.
        m_loadFailed = true;
        m_error = QStringLiteral(
            "Your saved library couldn’t be opened because this system reports no folder for "
            "application data. Set the HOME or XDG_DATA_HOME environment variable to an "
            "absolute folder, then restart Tuckery.");
        m_views.reset(m_library);
        return std::nullopt;
    }
    // A save that was stopped (the app killed, the machine off) may have left its temporary
    // copy beside the file.
    m_file.removeStaleTemporaries();
    std::optional<StoredLibrary> stored;
    Result<Library, LibraryFileError> loaded = m_file.load(&stored);
    // The onboarding flag is read only after a successful load. On failure m_onboardingCompleted
    // keeps its initial true and m_showingOnboarding its false, so onboarding is never shown over
    // the error.
    if (loaded.ok()) {
        m_library = std::move(loaded).value();
        m_onboardingCompleted = m_environment.defaults->boolValue(kHasCompletedOnboarding, false);
        m_showingOnboarding = !m_onboardingCompleted;
    } else {
        // m_library stays the empty library it was constructed as. With m_loadFailed set, no write
        // replaces the file that failed to read.
        m_loadFailed = true;
        m_error = QStringLiteral("Your saved library couldn’t be opened. The original file has "
                                 "been kept untouched at ")
                  + m_file.path()
                  + QStringLiteral(". Restore a valid backup there, then restart Tuckery. ")
                  + loaded.error().message;
    }
    // Runs on both branches, so the views always match m_library.
    m_views.reset(m_library);
    // What the list views, the duplicate check and the tag suggestions derive from the library
    // is worked out on worker threads meanwhile.
    m_views.prepareInBackground(m_autoTaggingEnabled);
    return stored;
}

double AppModel::now() const
{
    // Without a clock every date is 0.0, the reference moment itself.
    return m_environment.now ? m_environment.now() : 0.0;
}

void AppModel::record(UsageEvent event, int count)
{
    // Does not check m_analyticsEnabled itself; counts always go to the accumulator.
    m_analytics->accumulator().record(event, count);
}

// --- Settings ---------------------------------------------------------------------------------

void AppModel::setStoredBool(bool& field, bool value, void (AppModel::*changed)(), const QString& key)
{
    // There is no equality check, so the signal fires even when the value is unchanged. Observers
    // see the new field before the store is written.
    field = value;
    Q_EMIT(this->*changed)();
    m_environment.defaults->setBool(key, value);
}

void AppModel::setClipboardEnabled(bool enabled)
{
    setStoredBool(m_clipboardEnabled, enabled, &AppModel::clipboardEnabledChanged, kClipboardEnabled);
    // Turning the setting off stops the monitor and, when the shell installed the callback,
    // dismisses a clipboard offer still on screen.
    if (enabled) {
        m_clipboard->start();
    } else {
        m_clipboard->stop();
        if (dismissClipboardNotice)
            dismissClipboardNotice();
    }
}

void AppModel::setAnalyticsEnabled(bool enabled)
{
    setStoredBool(m_analyticsEnabled, enabled, &AppModel::analyticsEnabledChanged, kAnalyticsEnabled);
    // The analytics follow the setting at once, after it is stored.
    m_analytics->configure(enabled);
}

void AppModel::setAutoTaggingEnabled(bool enabled)
{
    setStoredBool(m_autoTaggingEnabled, enabled, &AppModel::autoTaggingEnabledChanged, kAutoTaggingEnabled);
}

void AppModel::setCloseAfterQuickSave(bool enabled)
{
    setStoredBool(m_closeAfterQuickSave, enabled, &AppModel::closeAfterQuickSaveChanged,
                  kCloseAfterQuickSave);
}

void AppModel::setTabCleanupEnabled(bool enabled)
{
    setStoredBool(m_tabCleanupEnabled, enabled, &AppModel::tabCleanupEnabledChanged, kTabCleanupEnabled);
}

void AppModel::setTabCleanupApproval(TabCleanupApproval approval)
{
    m_tabCleanupApproval = approval;
    Q_EMIT tabCleanupApprovalChanged();
    // Stored as the raw text of the approval; readSettings reads only "immediate" back as
    // immediate.
    m_environment.defaults->setString(kTabCleanupApproval, TabCleanupApprovals::rawValue(approval));
}

void AppModel::setTabCleanupDomains(const QStringList& domains)
{
    m_tabCleanupDomains = domains;
    Q_EMIT tabCleanupDomainsChanged();
    // Stored as a compact JSON array, for example ["a.com","b.org"], the form decodeDomains reads
    // back.
    m_environment.defaults->setData(kTabCleanupDomains,
                                    QJsonDocument(QJsonArray::fromStringList(domains)).toJson(QJsonDocument::Compact));
}

// --- Published state --------------------------------------------------------------------------

namespace {
template <typename T, typename Signal>
void assign(AppModel* model, T& field, const T& value, Signal signal)
{
    // Setting an equal value emits nothing, so setting the same filter twice emits filterChanged
    // once.
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*signal)();
}
} // namespace

void AppModel::setFilter(const QString& filter) { assign(this, m_filter, filter, &AppModel::filterChanged); }
void AppModel::setQuery(const QString& query) { assign(this, m_query, query, &AppModel::queryChanged); }
void AppModel::setSearchEverywhere(bool everywhere)
{
    assign(this, m_searchEverywhere, everywhere, &AppModel::searchEverywhereChanged);
}
void AppModel::setSelectedTag(const std::optional<QString>& tag)
{
    assign(this, m_selectedTag, tag, &AppModel::selectedTagChanged);
}
void AppModel::setSelectedDomain(const std::optional<QString>& domain)
{
    assign(this, m_selectedDomain, domain, &AppModel::selectedDomainChanged);
}
void AppModel::setNotesOnly(bool notesOnly) { assign(this, m_notesOnly, notesOnly, &AppModel::notesOnlyChanged); }
void AppModel::setSection(AppSection section) { assign(this, m_section, section, &AppModel::sectionChanged); }
void AppModel::setSelectedID(const std::optional<QUuid>& id)
{
    assign(this, m_selectedID, id, &AppModel::selectedIDChanged);
}
void AppModel::setSharingLink(const std::optional<SavedLink>& link)
{
    assign(this, m_sharingLink, link, &AppModel::sharingLinkChanged);
}
void AppModel::setSwipedLinkID(const std::optional<QUuid>& id)
{
    assign(this, m_swipedLinkID, id, &AppModel::swipedLinkIDChanged);
}
void AppModel::setShowingOnboarding(bool showing)
{
    assign(this, m_showingOnboarding, showing, &AppModel::showingOnboardingChanged);
}
void AppModel::setArchiveUndo(const std::optional<ArchiveUndo>& undo)
{
    assign(this, m_archiveUndo, undo, &AppModel::archiveUndoChanged);
}
void AppModel::setError(const std::optional<QString>& error)
{
    // errorChanged fires only when the text differs, but errorRaised fires for every text that is
    // set. The same failure twice alerts twice, and clearing with nullopt raises nothing.
    assign(this, m_error, error, &AppModel::errorChanged);
    if (error)
        Q_EMIT errorRaised();
}
void AppModel::setShowingAdd(bool showing) { assign(this, m_showingAdd, showing, &AppModel::showingAddChanged); }
void AppModel::setDraft(const std::optional<CaptureDraft>& draft)
{
    // Unlike the setters built on assign, this one always emits, even for an equal draft.
    m_draft = draft;
    Q_EMIT draftChanged();
}
void AppModel::setTabSelection(const std::optional<TabSelectionDraft>& selection)
{
    assign(this, m_tabSelection, selection, &AppModel::tabSelectionChanged);
}
void AppModel::setCleanupReview(const std::optional<TabCleanupDraft>& review)
{
    assign(this, m_cleanupReview, review, &AppModel::cleanupReviewChanged);
}
void AppModel::setToast(const std::optional<CaptureNotice>& toast) { assign(this, m_toast, toast, &AppModel::toastChanged); }
void AppModel::setIsCapturing(bool capturing)
{
    assign(this, m_isCapturing, capturing, &AppModel::isCapturingChanged);
}
void AppModel::setIsCleaningTabs(bool cleaning)
{
    assign(this, m_isCleaningTabs, cleaning, &AppModel::isCleaningTabsChanged);
}
void AppModel::setShortcuts(const Shortcuts& shortcuts)
{
    assign(this, m_shortcuts, shortcuts, &AppModel::shortcutsChanged);
}
void AppModel::setShortcutErrors(const QHash<CaptureAction, QString>& errors)
{
    assign(this, m_shortcutErrors, errors, &AppModel::shortcutErrorsChanged);
}

// Both come from the derived views, which are computed at most once per library change.
QSet<QUuid> AppModel::activeIDs() const { return m_views.activeIDs(); }
QSet<QUuid> AppModel::archivedIDs() const { return m_views.archivedIDs(); }
