#include "AppDelegate.h"

#include "CaptureNoticePanel.h"
#include "FloatingPanel.h"
#include "LibraryWindow.h"

#include "librarywindow/AppRootView.h"

#include "model/AppModel.h"
#include "system/ApplicationMover.h"
#include "theme/AppAppearance.h"
#include "theme/Theme.h"

#include "Announcer.h"
#include "NotificationCenter.h"
#include "StatusItem.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QWindow>

ShellEnvironment ShellEnvironment::standard()
{
    ShellEnvironment environment;
    environment.model = AppEnvironment::standard();
    UserDefaults* defaults = environment.model.defaults.get();
    environment.announcer = &Announcer::standard();
    environment.offerMove = [defaults] {
        return ApplicationMover::offerMoveIfNeeded(ApplicationMover::Environment::standard(defaults));
    };
    return environment;
}

AppDelegate::AppDelegate(ShellEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

AppDelegate::~AppDelegate()
{
    qApp->removeEventFilter(this);
    delete m_toastPanel;
    delete m_captureEditor;
    delete m_tabSelectionPanel;
}

AppDelegate::LaunchOutcome AppDelegate::applicationDidFinishLaunching()
{
    // A regular application: the library window and the menus, kept running without windows.
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());

    Theme::setApplicationAppearance(AppAppearance::saved(*m_environment.model.defaults));

    if (m_environment.offerMove && m_environment.offerMove())
        return LaunchOutcome::moved;
    if (m_environment.claimLibrary && !m_environment.claimLibrary())
        return LaunchOutcome::libraryInUse;

    m_model = std::make_unique<AppModel>(m_environment.model);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::keyWindowChanged);
    installCallbacks();
    buildLibraryWindow();
    setupMenus();
    setupStatusItem();
    bringLibraryForward();
    m_model->updater().start();

    if (!m_model->shortcutErrors().isEmpty()) {
        m_model->setSection(AppSection::settings);
        bringLibraryForward();
    }
    return LaunchOutcome::launched;
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_libraryWindow)
        bringLibraryForward();
    return true;
}

void AppDelegate::installCallbacks()
{
    // Every callback holds the delegate weakly and does nothing once it is gone.
    QPointer<AppDelegate> self(this);
    m_model->showTabSearch = [self] {
        if (self)
            self->openTabSearch();
    };
    m_model->tabSearch().setClose([self] {
        if (self && self->m_tabSearchPanel)
            self->m_tabSearchPanel->hide();
    });
    m_model->showLibrary = [self] {
        if (self)
            self->bringLibraryForward();
    };
    m_model->showSettings = [self] {
        if (self)
            self->openSettings();
    };
    m_model->showCaptureEditor = [self](const CaptureDraft& draft) {
        if (self)
            self->openCaptureEditor(draft);
    };
    m_model->closeCaptureEditor = [self] {
        if (self)
            self->closeCaptureEditor();
    };
    m_model->showTabSelection = [self](const TabSelectionDraft& draft) {
        if (self)
            self->openTabSelection(draft);
    };
    m_model->closeTabSelection = [self] {
        if (self)
            self->closeTabSelection();
    };
    m_model->showToast = [self](const CaptureNotice& notice) {
        if (self)
            self->presentToast(notice);
    };
    m_model->dismissClipboardNotice = [self] {
        if (self)
            self->dismissClipboardNotice();
    };
}

void AppDelegate::buildLibraryWindow()
{
    m_libraryWindow = std::make_unique<LibraryWindow>(*m_environment.model.defaults);
    // Placed before its content is made: a sheet the content opens at once (the tour of a first
    // launch) is centred on the window where it will show.
    m_libraryWindow->restoreFrame();
    // Made inside the window, so that the focus it chooses for itself is the window's.
    auto* root = new AppRootView(*m_model, m_libraryWindow.get());
    m_libraryWindow->setCentralWidget(root);
    // The library screen takes the search focus whenever "Tuckery.focusSearch" is posted.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, root, [root](const QString& name) {
        if (name == NotificationCenter::focusSearch)
            root->focusSearch();
    });
}

void AppDelegate::bringLibraryForward()
{
    if (!m_libraryWindow)
        return;
    if (m_libraryWindow->isMinimized())
        m_libraryWindow->showNormal();
    else
        m_libraryWindow->show();
    m_libraryWindow->raise();
    m_libraryWindow->activateWindow();
    // Sheets hidden with the application come back with the window, unless they were closed
    // meanwhile.
    const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenSheets, {});
    for (const QPointer<QWidget>& sheet : hidden) {
        if (sheet)
            sheet->show();
    }
    // The sheets open on the window (a sheet's own sheet after it) stay in front of it, and the
    // last one keeps the keyboard.
    const QList<QWidget*> sheets = openSheets();
    for (QWidget* sheet : sheets)
        sheet->raise();
    if (!sheets.isEmpty())
        sheets.last()->activateWindow();
}

QList<QWidget*> AppDelegate::openSheets() const
{
    QList<QWidget*> sheets;
    const auto widgets = m_libraryWindow->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->isWindow() && widget->isVisible() && widget->windowModality() == Qt::WindowModal)
            sheets.append(widget);
    }
    return sheets;
}

void AppDelegate::openLibrary()
{
    bringLibraryForward();
}

void AppDelegate::openSettings()
{
    if (!m_model)
        return;
    m_model->setSection(AppSection::settings);
    bringLibraryForward();
}

void AppDelegate::focusSearch()
{
    bringLibraryForward();
    NotificationCenter::defaultCenter().post(NotificationCenter::focusSearch);
}

void AppDelegate::addLink()
{
    if (!m_model)
        return;
    bringLibraryForward();
    QPointer<AppModel> model(m_model.get());
    QTimer::singleShot(0, m_model.get(), [model] {
        if (model)
            model->presentAdd();
    });
}
