#pragma once

#include "AppEnvironment.h"
#include "AppSection.h"
#include "CaptureDraft.h"
#include "LibraryViews.h"
#include "library/LibraryChange.h"
#include "LibraryWriter.h"
#include "TabCleanupApproval.h"
#include "TabCleanupDraft.h"

#include "library/Library.h"
#include "library/LibraryFile.h"
#include "library/LinkImportance.h"
#include "library/SavedLink.h"
#include "tags/TagSummary.h"
#include "capture/WebAddress.h"

#include "browser/BrowserTabs.h"
#include "capture/CaptureNotice.h"
#include "capture/CaptureShortcut.h"
#include "usage/UsageEvent.h"

#include "analytics/UsageAnalytics.h"
#include "browser/BrowserCapture.h"
#include "browser/BrowserTabCleanupService.h"
#include "browser/TabSearchModel.h"
#include "system/ClipboardMonitor.h"
#include "system/GlobalShortcut.h"
#include "system/AppUpdater.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The one application model. It owns the library in memory, the settings and every service
// object, performs every user action and writes the library file after each change. It lives
// on the main thread; work that leaves it (browser scripts) comes back before any field is
// touched. Views observe its change signals and call its operations; it never touches a window
// itself but calls the callbacks the shell installs.
//
// Writing the library: a change is applied at once (library() and the list views show it as
// soon as the call returns) and the file is written on a writer thread of the model's own,
// changes that come while a write runs going into the next write together. What a change says
// it saved (its notice, its usage count, closing the captured tab) happens once the file holds
// it. A change whose write fails is taken back, with every change made after it: the library
// and the undo offers are again what they were when the file last held the library, and the
// change's failure is shown (a notice on the capture paths, the alert otherwise). So the
// operations below that answer true ("saved", "accepted") answer before the file is written;
// call flush() where the file itself must be complete, as the shell does before it quits.
class AppModel final : public QObject {
    Q_OBJECT
public:
    using Shortcuts = QHash<CaptureAction, CaptureShortcut>;

    // The last archive or restore, offered for undo in the library footer.
    struct ArchiveUndo {
        QSet<QUuid> ids;
        bool archived = true;

        // "2 links archived", "1 link restored".
        QString message() const;

        bool operator==(const ArchiveUndo&) const = default;
    };

    // Builds the model and starts it: services, settings, shortcuts, the library file, usage
    // counting, the clipboard monitor and the global hot keys.
    explicit AppModel(AppEnvironment environment, QObject* parent = nullptr);
    // Waits until the last change is written to the library file (what it would have reported
    // afterwards is not reported).
    ~AppModel() override;

    // Waits until every change made so far is written to the library file, then reports what
    // the writes bring (the notices of the saves, or a failure and the library taken back)
    // before it returns. The shell calls it before it quits; tests call it to see the file.
    void flush();

    // --- Services ----------------------------------------------------------------------------
    AppUpdater& updater() { return *m_updater; }
    UsageAnalytics& analytics() { return *m_analytics; }
    // Whether this user owns the usage service, and the owner's usage report.
    OwnerReportSource& ownerReport() { return *m_ownerReport; }
    ClipboardMonitor& clipboard() { return *m_clipboard; }
    TabSearchModel& tabSearch() { return *m_tabSearch; }
    BrowserCapture& captureService() { return *m_captureService; }
    BrowserTabCleanupService& tabCleanupService() { return *m_tabCleanupService; }
    GlobalShortcut& hotkey() { return *m_hotkey; }
    const LibraryFile& file() const { return m_file; }
    const AppEnvironment& environment() const { return m_environment; }

    // --- Callbacks the shell installs once; each is called only when set ---------------------
    std::function<void()> showLibrary;
    std::function<void()> showSettings;
    std::function<void()> showTabSearch;
    std::function<void(const CaptureNotice&)> showToast;
    std::function<void(const CaptureDraft&)> showCaptureEditor;
    std::function<void()> closeCaptureEditor;
    std::function<void(const TabSelectionDraft&)> showTabSelection;
    std::function<void()> closeTabSelection;
    std::function<void()> dismissClipboardNotice;

    // --- Settings (stored in the user defaults whenever set) ----------------------------------
    bool clipboardEnabled() const { return m_clipboardEnabled; }
    void setClipboardEnabled(bool enabled);
    bool analyticsEnabled() const { return m_analyticsEnabled; }
    void setAnalyticsEnabled(bool enabled);
    bool autoTaggingEnabled() const { return m_autoTaggingEnabled; }
    void setAutoTaggingEnabled(bool enabled);
    bool closeAfterQuickSave() const { return m_closeAfterQuickSave; }
    void setCloseAfterQuickSave(bool enabled);
    bool tabCleanupEnabled() const { return m_tabCleanupEnabled; }
    void setTabCleanupEnabled(bool enabled);
    TabCleanupApproval tabCleanupApproval() const { return m_tabCleanupApproval; }
    void setTabCleanupApproval(TabCleanupApproval approval);
    const QStringList& tabCleanupDomains() const { return m_tabCleanupDomains; }
    // Stored as a JSON array of strings; the caller passes the websites already normalised.
    void setTabCleanupDomains(const QStringList& domains);

    // --- Published state ----------------------------------------------------------------------
    const Library& library() const { return m_library; }
    // While libraryChanged is emitted: how the library changed, when the change was made where
    // its links lie (a list can then follow it instead of starting again); null otherwise, and
    // after a whole new library.
    const LibraryChange* libraryChangeBeingReported() const { return m_changeBeingReported; }
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    bool searchEverywhere() const { return m_searchEverywhere; }
    void setSearchEverywhere(bool everywhere);
    const std::optional<QString>& selectedTag() const { return m_selectedTag; }
    void setSelectedTag(const std::optional<QString>& tag);
    const std::optional<QString>& selectedDomain() const { return m_selectedDomain; }
    void setSelectedDomain(const std::optional<QString>& domain);
    bool notesOnly() const { return m_notesOnly; }
    void setNotesOnly(bool notesOnly);
    AppSection section() const { return m_section; }
    void setSection(AppSection section);
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    const std::optional<SavedLink>& sharingLink() const { return m_sharingLink; }
    void setSharingLink(const std::optional<SavedLink>& link);
    const std::optional<QUuid>& swipedLinkID() const { return m_swipedLinkID; }
    void setSwipedLinkID(const std::optional<QUuid>& id);
    bool showingOnboarding() const { return m_showingOnboarding; }
    void setShowingOnboarding(bool showing);
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    const std::optional<ArchiveUndo>& archiveUndo() const { return m_archiveUndo; }
    void setArchiveUndo(const std::optional<ArchiveUndo>& undo);
    // The one-level undo: set while a change can be undone, with its title.
    bool canUndo() const { return m_lastLibraryUndo.has_value(); }
    QString undoTitle() const { return m_lastLibraryUndo ? m_lastLibraryUndo->title : QString(); }
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    bool isCapturing() const { return m_isCapturing; }
    bool showingAdd() const { return m_showingAdd; }
    void setShowingAdd(bool showing);
    const Shortcuts& shortcuts() const { return m_shortcuts; }
    const QHash<CaptureAction, QString>& shortcutErrors() const { return m_shortcutErrors; }
    const std::optional<CaptureDraft>& draft() const { return m_draft; }
    void setDraft(const std::optional<CaptureDraft>& draft); // the editor's Cancel clears it
    const std::optional<TabSelectionDraft>& tabSelection() const { return m_tabSelection; }
    void setTabSelection(const std::optional<TabSelectionDraft>& selection);
    const std::optional<TabCleanupDraft>& cleanupReview() const { return m_cleanupReview; }
    void setCleanupReview(const std::optional<TabCleanupDraft>& review);
    const QList<BrowserTabSnapshot>& cleanupOpenTabs() const { return m_cleanupOpenTabs; }
    bool isCleaningTabs() const { return m_isCleaningTabs; }
    const std::optional<CaptureNotice>& toast() const { return m_toast; }
    void setToast(const std::optional<CaptureNotice>& toast);
    // True when the library file could not be read at start: every write is refused.
    bool loadFailed() const { return m_loadFailed; }

    // The ids of the active and of the archived links.
    QSet<QUuid> activeIDs() const;
    QSet<QUuid> archivedIDs() const;

    // --- Library list views ------------------------------------------------------------------
    QList<SavedLink> visibleLinks() const;
    // The visible links as positions in library().links(): the same answer without copying
    // the links, for a list that draws only the rows on screen.
    QList<qsizetype> visibleLinkPositions() const;
    // The visible links ranked for the typed query, as the "Best matches" list shows them.
    QList<qsizetype> bestMatchPositions() const;
    QList<TagSummary> tagSummaries() const;
    QStringList domainOptions() const;
    QStringList allTags() const;
    // Every tag of the library (archived links included) with its count, by name.
    QList<TagSummary> allTagSummaries() const;
    QList<TagSummary> tagSearchSuggestions() const;
    QString searchScopeTitle() const;
    bool hasRefinements() const;
    std::optional<SavedLink> selected() const;
    // Computes now what the list views and the tag suggestions derive from the library, which
    // is otherwise done on first use after each change.
    void prepareDerivedState();
    void clearFilters();
    void selectTag(const QString& tag);

    // --- Committing, undo, notices ------------------------------------------------------------
    void undoLastAction();
    void notify(const CaptureNotice& notice);

    // --- Capture --------------------------------------------------------------------------------
    void capture(CaptureAction action);
    void beginDraft(const SavedLink& link, CaptureAction action,
                    const std::optional<CapturedTabTarget>& closeTarget);
    void updateTabSelection(const QSet<QUuid>& ids);
    void saveTabSelection();
    // Saves the capture editor's link; answers true once the change is accepted (before the
    // file is written). The editor closes once the file holds the link; should the write fail,
    // it stays as it is, beside the failure notice. `finished` (only after true) learns which.
    bool saveDraft(const SavedLink& link, std::function<void(bool saved)> finished = {});

    // --- Link edits -----------------------------------------------------------------------------
    void presentAdd();
    // add, update, setArchived, renameTag and deleteTag answer true once the change is applied
    // (before the file is written; see flush()). After true, add and update call `finished`
    // once: true when the file holds the change (at once for an address already stored), false
    // when the write failed and the change was taken back.
    bool add(const QString& url, const QString& title, const QString& collection,
             const QString& note, const QStringList& tags, std::function<void(bool saved)> finished = {});
    bool update(const SavedLink& link, std::function<void(bool saved)> finished = {});
    void favorite(const SavedLink& link);
    void labelImportance(const SavedLink& link, std::optional<LinkImportance> importance);
    void deleteLink(const SavedLink& link);
    void open(const SavedLink& link);
    void copy(const SavedLink& link);
    void share(const SavedLink& link);
    void completeOnboarding();

    // --- Archive ------------------------------------------------------------------------------
    bool setArchived(bool archived, const QSet<QUuid>& ids);
    void undoArchive();
    void emptyArchive(const QSet<QUuid>& ids);

    // --- Backups --------------------------------------------------------------------------------
    void exportLibrary();
    void importLibrary();
    void revealLibrary();

    // --- Clipboard ----------------------------------------------------------------------------
    void saveClipboard(const QString& url, bool withNote);
    void saveCurrentClipboard();

    // --- Shortcuts ----------------------------------------------------------------------------
    void configureShortcut(const std::optional<CaptureShortcut>& shortcut, CaptureAction action);
    void applyMemorableShortcuts();

    // --- Tab tools ----------------------------------------------------------------------------
    void closeDuplicateTabs();
    void runTabCleanup();
    void updateCleanupSelection(const QSet<QString>& ids);
    void confirmCleanupReview();

    // --- Tags -------------------------------------------------------------------------------------
    bool renameTag(const QString& oldName, const QString& newName);
    bool deleteTag(const QString& name);

Q_SIGNALS:
    void clipboardEnabledChanged();
    void analyticsEnabledChanged();
    void autoTaggingEnabledChanged();
    void closeAfterQuickSaveChanged();
    void tabCleanupEnabledChanged();
    void tabCleanupApprovalChanged();
    void tabCleanupDomainsChanged();
    void libraryChanged();
    void filterChanged();
    void queryChanged();
    void searchEverywhereChanged();
    void selectedTagChanged();
    void selectedDomainChanged();
    void notesOnlyChanged();
    void sectionChanged();
    void selectedIDChanged();
    void sharingLinkChanged();
    void swipedLinkIDChanged();
    void showingOnboardingChanged();
    void onboardingCompletedChanged();
    void archiveUndoChanged();
    void undoAvailabilityChanged();
    void errorChanged();
    // A failure text was set, also when it equals the text already held.
    void errorRaised();
    void isCapturingChanged();
    void showingAddChanged();
    void shortcutsChanged();
    void shortcutErrorsChanged();
    void draftChanged();
    void tabSelectionChanged();
    void cleanupReviewChanged();
    void cleanupOpenTabsChanged();
    void isCleaningTabsChanged();
    void toastChanged();

private:
    // The library before the last undoable change: kept whole, or as its difference from the
    // library the change produced (links put in at the front, replaced, taken out), so that a
    // change copies nothing of a large library.
    struct LibraryUndo {
        std::optional<Library> library;
        qsizetype insertedAtFront = 0;
        QList<std::pair<qsizetype, SavedLink>> replaced; // positions after the change, old values
        QList<std::pair<qsizetype, SavedLink>> removed;  // positions before the change, old links
        QStringList collections;
        QString title;
        bool clearsArchiveUndo = false;

        // The library before the change, given the library the change produced.
        Library previous(const Library& current) const;
    };

    // Start-up steps.
    void readSettings();
    Shortcuts storedShortcuts() const;
    // Loads the library file; answers where its links lie in it, when the load could tell.
    std::optional<StoredLibrary> loadLibrary();

    LibraryListState listState() const;

    // The undo offers at one moment, brought back when a write fails.
    struct UndoOffers {
        std::optional<LibraryUndo> library;
        std::optional<ArchiveUndo> archive;
    };
    // The tag refinement as a change moved it.
    struct SelectedTagMove {
        std::optional<QString> before;
        std::optional<QString> after;
    };
    // A change applied but not yet known to be in the file.
    struct PendingWrite {
        quint64 ticket = 0;                // the writer's number for it
        std::optional<LibraryUndo> revert; // how to take it back; none when nothing changed
        UndoOffers before;                 // the undo offers just before it
        bool captureFeedback = false;
        std::function<void(bool saved)> done;
        std::optional<SelectedTagMove> selectedTag; // set when the change moved the refinement
    };

    // The write-and-undo pattern of every library change: the change is made on the library,
    // handed to the writer, and `done` is called once: true when the file holds it, false when
    // the write failed and the change was taken back. Each answers false (and never calls
    // `done`) when the change is refused at once (the library did not load). A change that
    // leaves the library as it was is written all the same and keeps the undo snapshot.

    // Replaces the library with another (changes of many links: tags renamed or removed).
    // `keepsStoredAddresses`: the stored links keep their ids, addresses and order; new links,
    // if any, went to the front.
    bool commit(const Library& library, bool captureFeedback, const std::optional<QString>& undoTitle,
                bool clearsArchiveUndo, bool keepsStoredAddresses = false,
                std::function<void(bool saved)> done = {});
    // Replaces links where they lie.
    bool replaceLinks(const QList<std::pair<qsizetype, SavedLink>>& replacements, bool captureFeedback,
                      const std::optional<QString>& undoTitle, bool clearsArchiveUndo,
                      std::function<void(bool saved)> done = {});
    // Takes the links at the positions (ascending) out; reported in the alert.
    bool removeLinks(const QList<qsizetype>& positions, const std::optional<QString>& undoTitle,
                     std::function<void(bool saved)> done = {});
    // Puts the valid, new links of the batch in at the front (Library::insert), refreshes the
    // stored links given, adds the collections not listed yet. The undo title is "Save Link"
    // or "Save Links" by the number added unless one is given. `done` also learns how many
    // links were added.
    bool insertLinks(const QList<SavedLink>& batch, const QList<std::pair<qsizetype, SavedLink>>& refreshed,
                     const QStringList& moreCollections, bool captureFeedback, const QString& undoTitle,
                     std::function<void(bool saved, int added)> done);
    bool refuseChange(bool captureFeedback);
    // Applies a change made where the links lie, offers its undo under `undoTitle` (none
    // without one) and hands it to the writer.
    bool commitChange(UndoOffers before, LibraryUndo undo, const std::optional<QString>& undoTitle,
                      LibraryChange change, bool keepsStoredAddresses, bool captureFeedback,
                      std::function<void(bool saved)> done);
    void applyLibrary(const Library& library, bool keepsStoredAddresses = false);
    // `change`, when given, is how the library changed where its links lie.
    void libraryReplaced(bool keepsStoredAddresses, const LibraryChange* change = nullptr);
    void setLastLibraryUndo(std::optional<LibraryUndo> undo);
    UndoOffers undoOffers() const;
    void handOver(UndoOffers before, std::optional<LibraryUndo> revert, bool captureFeedback,
                  LibraryChange change, std::function<void(bool saved)> done);
    void libraryWritten(const LibraryWriter::Outcome& outcome);
    // Moves the tag refinement along with the change just handed to the writer: should its
    // write fail, the refinement goes back with the library.
    void moveSelectedTagWithChange(const std::optional<QString>& tag);

    // Capture paths.
    void finishCapture(CaptureAction action, bool closeTab, const CapturedTabs& result);
    void closeSourceTab(const std::optional<CapturedTabTarget>& target);
    // Like insertLinks, then counts the saved links and shows the notice once they are in the
    // file; `done` learns whether they are.
    bool saveCaptured(const QList<SavedLink>& links, bool autoTag,
                      std::function<void(bool saved)> done = {});
    void saveOpenTab(const OpenBrowserTab& tab, std::function<void(bool saved)> answer);
    void offerClipboard(const QString& url);
    SavedLink withSuggestedTags(const SavedLink& link) const;
    std::optional<qsizetype> storedCopyIndex(const QString& url) const;
    void setIsCapturing(bool capturing);

    // Shortcuts.
    void restoreShortcuts();
    void storeShortcuts();
    void setShortcuts(const Shortcuts& shortcuts);
    void setShortcutErrors(const QHash<CaptureAction, QString>& errors);

    // Tab tools.
    void closeTabs(const QList<BrowserTabSnapshot>& tabs, const QString& title);
    void reportNothingToClose(const TabCleanupReadResult& read, const QString& title,
                              const QString& tidyMessage);
    void notifyCleanupResult(const TabCleanupCloseResult& result, const QString& title);
    void setIsCleaningTabs(bool cleaning);

    // Sets a Boolean setting: the value, its change signal, then the stored value.
    void setStoredBool(bool& field, bool value, void (AppModel::*changed)(), const QString& key);
    void record(UsageEvent event, int count = 1);
    double now() const;

    AppEnvironment m_environment;

    std::unique_ptr<AppUpdater> m_updater;
    std::unique_ptr<UsageAnalytics> m_analytics;
    std::unique_ptr<OwnerReportSource> m_ownerReport;
    std::unique_ptr<ClipboardMonitor> m_clipboard;
    bool m_clipboardEnabled = false;
    bool m_analyticsEnabled = true;
    bool m_autoTaggingEnabled = true;
    Library m_library;
    bool m_closeAfterQuickSave = false;
    QString m_filter = QStringLiteral("All links");
    QString m_query;
    bool m_searchEverywhere = true;
    std::optional<QString> m_selectedTag;
    std::optional<QString> m_selectedDomain;
    bool m_notesOnly = false;
    AppSection m_section = AppSection::library;
    std::unique_ptr<TabSearchModel> m_tabSearch;
    std::optional<QUuid> m_selectedID;
    std::optional<SavedLink> m_sharingLink;
    std::optional<QUuid> m_swipedLinkID;
    bool m_showingOnboarding = false;
    bool m_onboardingCompleted = true;
    std::optional<ArchiveUndo> m_archiveUndo;
    std::optional<LibraryUndo> m_lastLibraryUndo;
    std::optional<QString> m_error;
    bool m_isCapturing = false;
    bool m_showingAdd = false;
    Shortcuts m_shortcuts;
    QHash<CaptureAction, QString> m_shortcutErrors;
    std::optional<CaptureDraft> m_draft;
    std::optional<TabSelectionDraft> m_tabSelection;
    std::optional<TabCleanupDraft> m_cleanupReview;
    QList<BrowserTabSnapshot> m_cleanupOpenTabs;
    bool m_isCleaningTabs = false;
    bool m_tabCleanupEnabled = false;
    TabCleanupApproval m_tabCleanupApproval = TabCleanupApproval::ask;
    QStringList m_tabCleanupDomains;
    std::optional<CaptureNotice> m_toast;
    LibraryFile m_file;
    bool m_loadFailed = false;
    std::unique_ptr<BrowserCapture> m_captureService;
    std::unique_ptr<BrowserTabCleanupService> m_tabCleanupService;
    std::unique_ptr<GlobalShortcut> m_hotkey;

    // What the list views and the tag suggestions derive from the library, computed at most
    // once per library change.
    mutable LibraryViews m_views;
    const LibraryChange* m_changeBeingReported = nullptr;

    // Writes the library file; the changes it has not confirmed yet, oldest first.
    std::unique_ptr<LibraryWriter> m_writer;
    std::deque<PendingWrite> m_pendingWrites;
};
