#include "AppDelegate.h"

#include "FloatingPanel.h"

#include "editors/QuickCaptureView.h"
#include "editors/TabSearchView.h"
#include "editors/TabSelectionView.h"
#include "model/AppModel.h"
#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

// Whether this application is the active one: one of its windows has the keyboard.
bool isApplicationActive()
{
    const QWidget* window = QApplication::activeWindow();
    return window && window->isVisible();
}

} // namespace

void AppDelegate::openTabSearch()
{
    if (!m_model)
        return;
    if (!m_tabSearchPanel) {
        m_tabSearchPanel = std::make_unique<TabSearchPanel>();
        Theme::tuckleAppearance(m_tabSearchPanel.get(), *m_environment.model.defaults);
        m_tabSearchPanel->setContent(tabSearchContent());
        addMenuKeys(m_tabSearchPanel.get());
        m_tabSearchPanel->centre();
    }
    m_model->tabSearch().setQuery(QString());
    m_model->tabSearch().refresh();
    m_tabSearchPanel->makeKeyAndOrderFront();
}

void AppDelegate::openCaptureEditor(const CaptureDraft& draft)
{
    if (!m_model)
        return;
    if (m_captureEditor && m_editorDraftID == draft.id()) {
        m_captureEditor->makeKeyAndOrderFront();
        return;
    }
    // A panel of another draft goes first, without discarding the model's draft.
    discardPanel(m_captureEditor);

    auto* panel = new CaptureEditorPanel;
    panel->setWindowTitle(CaptureActions::title(draft.action));
    Theme::tuckleAppearance(panel, *m_environment.model.defaults);
    panel->installEventFilter(this);
    panel->setContent(captureEditorContent(draft));
    addMenuKeys(panel);
    panel->centre();
    m_captureEditor = panel;
    m_editorDraftID = draft.id();
    panel->makeKeyAndOrderFront();
}

void AppDelegate::closeCaptureEditor()
{
    discardPanel(m_captureEditor);
    m_captureEditor = nullptr;
    m_editorDraftID.reset();
}

void AppDelegate::openTabSelection(const TabSelectionDraft& draft)
{
    if (!m_model)
        return;
    if (m_tabSelectionPanel && m_tabSelectionDraftID == draft.id) {
        m_tabSelectionPanel->makeKeyAndOrderFront();
        return;
    }
    // Where to return when the selection closes: the application in front now, before this one
    // comes forward, unless it is this one.
    // While one of this application's windows has the keyboard, this application is in front.
    std::optional<RunningApplication> frontmost;
    if (!isApplicationActive())
        frontmost = m_environment.model.workspace->frontmostApplication();
    if (frontmost && frontmost->bundleID && frontmost->bundleID == m_environment.model.bundle.identifier)
        frontmost.reset();
    m_returnToApp = frontmost;

    // A panel of an earlier selection goes first, without discarding the model's selection.
    discardPanel(m_tabSelectionPanel);

    auto* panel = new FloatingPanel({});
    panel->setObjectName(QStringLiteral("tabSelectionPanel"));
    panel->setWindowTitle(QStringLiteral("Save selected tabs"));
    Theme::tuckleAppearance(panel, *m_environment.model.defaults);
    panel->installEventFilter(this);
    panel->setContent(tabSelectionContent(draft));
    addMenuKeys(panel);
    panel->centre();
    m_tabSelectionPanel = panel;
    m_tabSelectionDraftID = draft.id;
    panel->makeKeyAndOrderFront();
}

void AppDelegate::closeTabSelection()
{
    // Activation goes back only when this application is still the active one: a user who has
    // already moved to another application keeps it.
    const bool active = isApplicationActive();
    discardPanel(m_tabSelectionPanel);
    m_tabSelectionPanel = nullptr;
    m_tabSelectionDraftID.reset();
    if (active && m_returnToApp && m_returnToApp->bundleID)
        m_environment.model.workspace->activateApplication(*m_returnToApp->bundleID);
    m_returnToApp.reset();
}

void AppDelegate::windowWillClose(QObject* window)
{
    if (!window || !window->isWidgetType() || !m_model)
        return;
    if (window == m_captureEditor) {
        m_model->setDraft(std::nullopt);
        if (m_model->closeCaptureEditor)
            m_model->closeCaptureEditor();
    }
    if (window == m_tabSelectionPanel) {
        m_model->setTabSelection(std::nullopt);
        if (m_model->closeTabSelection)
            m_model->closeTabSelection();
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (filterUndoKey(watched, event))
        return true;
    if (event->type() == QEvent::Show && watched->isWidgetType())
        addMenuKeysToSheet(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::Close && (watched == m_captureEditor || watched == m_tabSelectionPanel))
        windowWillClose(watched);
    return QObject::eventFilter(watched, event);
}

QWidget* AppDelegate::tabSearchContent()
{
    return new TabSearchView(*m_model);
}

QWidget* AppDelegate::captureEditorContent(const CaptureDraft& draft)
{
    return new QuickCaptureView(*m_model, draft);
}

QWidget* AppDelegate::tabSelectionContent(const TabSelectionDraft& draft)
{
    return new TabSelectionView(*m_model, draft.id);
}

void AppDelegate::discardPanel(QWidget* panel)
{
    if (!panel)
        return;
    panel->removeEventFilter(this);
    panel->hide();
    panel->deleteLater();
}
