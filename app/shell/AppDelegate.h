#pragma once

#include "CaptureNoticePanel.h"
#include "FloatingPanel.h"

#include "model/AppEnvironment.h"

#include "capture/CaptureNotice.h"
#include "Workspace.h"

#include "model/CaptureDraft.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Announcer;
class QMenu;
class QAction;
class StatusItem;
struct MenuEntry;
enum class MenuCommand;
class AppModel;
class LibraryWindow;
class QTimer;
class QWidget;
class QWindow;

// What the shell takes from the machine besides the model's own environment. The application
// uses the standard one; tests pass their own.
struct ShellEnvironment {
    AppEnvironment model;
    // The offer to move this copy into the Applications folder: true when the moved copy has
    // been started and this process is ending.
    std::function<bool()> offerMove;
    // Takes the library file for this process: false when another running copy holds it.
    std::function<bool()> claimLibrary;
    // Where notices are announced to assistive technology.
    Announcer* announcer = nullptr;

    static ShellEnvironment standard();
};

// The application's delegate: it owns, for the life of the process, the one AppModel, the
// library window and the panels, installs the model's callbacks, and answers the application's
// events. Closing the library window only hides it; the application keeps running.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class LaunchOutcome {
        launched,
        moved,         // the moved copy was started; this process is ending
        libraryInUse,  // another running copy holds the library
    };

    explicit AppDelegate(ShellEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence: the theme, the move offer, the model and its callbacks, the library
    // window, the menus and the status item, the window in front, the updater, and Settings
    // first when a global shortcut failed to register. Between the move offer and the model the
    // library is claimed for this process.
    LaunchOutcome applicationDidFinishLaunching();
    // The application keeps running when its last window closes.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // A second launch, or a click on the status item: the library window comes forward.
    bool applicationShouldHandleReopen();

    // Shows the library window, raises it and gives it the keyboard.
    void bringLibraryForward();
    void openLibrary();
    // The settings section, in the library window brought forward.
    void openSettings();
    // The library window forward, then "Tuckery.focusSearch"; the section is left as it is.
    void focusSearch();
    // The library window forward, then the add sheet on the next turn of the event loop.
    void addLink();

    // Shows the notice as a toast at the top right of the screen under the mouse pointer, in
    // place of any toast on screen, for the notice's duration; announces it.
    void presentToast(const CaptureNotice& notice);
    // Hides a copied-link offer on screen and clears the model's notice; nothing otherwise.
    void dismissClipboardNotice();

    // The tab-search panel, made on first use and reused: an empty query, the open tabs read
    // anew, and the keyboard.
    void openTabSearch();
    // The capture editor of a draft: the open one comes forward when it shows that draft,
    // otherwise a new panel takes the place of any other.
    void openCaptureEditor(const CaptureDraft& draft);
    void closeCaptureEditor();
    // The tab selection of a window capture, remembering the application in front to return to
    // when it closes; the application comes forward.
    void openTabSelection(const TabSelectionDraft& draft);
    // Hides the tab selection and, while this application is still active, gives activation
    // back to the application remembered when it opened.
    void closeTabSelection();
    // The user closed the capture editor or the tab selection: the model's draft or selection
    // is discarded and the panel closed.
    void windowWillClose(QObject* window);

    // The main menu (in the library window) and the status item with its menu, built once.
    void setupMenus();
    void setupStatusItem();
    // Whether a menu item is enabled now: asked when its menu opens and before its key acts.
    bool validateMenuItem(MenuCommand command) const;
    void perform(MenuCommand command);
    // Undo: the focused text field's typing first, else the last library change.
    void performUndo();
    // Hides every window of the application. The sheets open on the library window come back
    // with it.
    void hideApplication();
    // Quits once the library is on disk.
    void terminate();

    AppModel* model() const { return m_model.get(); }
    LibraryWindow* libraryWindow() const { return m_libraryWindow.get(); }
    // Whether the launch went on past the move offer.
    bool launched() const { return m_model != nullptr; }
    // The toast last shown (hidden once its time is up) and its pending hiding.
    CaptureNoticePanel* toastPanel() const { return m_toastPanel; }
    QTimer* toastDismiss() const { return m_toastDismiss.get(); }
    TabSearchPanel* tabSearchPanel() const { return m_tabSearchPanel.get(); }
    CaptureEditorPanel* captureEditor() const { return m_captureEditor; }
    FloatingPanel* tabSelectionPanel() const { return m_tabSelectionPanel; }
    std::optional<RunningApplication> returnToApp() const { return m_returnToApp; }
    StatusItem* statusItem() const { return m_statusItem.get(); }
    QMenu* statusMenu() const { return m_statusMenu.get(); }

protected:
    // Watches the close of the capture editor and the tab selection.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installCallbacks();
    // Hides a panel and releases it, without running the user-close path.
    void discardPanel(QWidget* panel);
    // The views the panels host.
    QWidget* tabSearchContent();
    QWidget* captureEditorContent(const CaptureDraft& draft);
    QWidget* tabSelectionContent(const TabSelectionDraft& draft);
    QMenu* buildMenu(const QString& title, const QList<MenuEntry>& entries, QWidget* parent);
    void addMenuKeys(QWidget* window);
    // A window opened over the library window (a sheet, an alert) answers the menus' keys as the
    // window does, since the window's own menu bar is blocked while it is open.
    void addMenuKeysToSheet(QWidget* window);
    // A window that does not take the keyboard but was given it by the window system (a toast
    // on a platform that activates whatever it shows) gives it back to the window that had it.
    void keyWindowChanged(QWindow* focused);
    QWidget* textUndoTarget() const;
    bool filterUndoKey(QObject* watched, QEvent* event);
    void buildLibraryWindow();
    // The window-modal sheets on screen over the library window, outermost first.
    QList<QWidget*> openSheets() const;

    ShellEnvironment m_environment;
    // Declared first so that it is destroyed last, after every window that shows it.
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<LibraryWindow> m_libraryWindow;
    std::unique_ptr<TabSearchPanel> m_tabSearchPanel;
    QPointer<CaptureEditorPanel> m_captureEditor;
    std::optional<QUuid> m_editorDraftID;
    QPointer<FloatingPanel> m_tabSelectionPanel;
    std::optional<QUuid> m_tabSelectionDraftID;
    std::optional<RunningApplication> m_returnToApp;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<QMenu> m_statusMenu;
    QList<QAction*> m_keyedActions;
    // The sheets hidden with the application, outermost first, to show again with the window.
    QList<QPointer<QWidget>> m_hiddenSheets;
    // The window that has the keyboard, if one of this application's windows has it.
    QPointer<QWindow> m_keyWindow;
    QPointer<CaptureNoticePanel> m_toastPanel;
    std::unique_ptr<QTimer> m_toastDismiss;
};
