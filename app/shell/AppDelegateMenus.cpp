/*
 * Builds the main menus and the status item menu from the MenuTables entries, and routes every
 * chosen command through validateMenuItem and then perform. Each action carries its MenuCommand as
 * an int property, which the aboutToShow handler and addMenuKeysToSheet read back. The actions
 * that have keys are collected in m_keyedActions, so other windows can carry the same keys. Cut,
 * copy, paste and select all go to the focused widget or its nearest container. Undo prefers the
 * focused text field before the library, and filterUndoKey chooses which Control+Z presses the
 * Undo command claims from text fields.
 */
#include "AppDelegate.h"

#include "FloatingPanel.h"
#include "LibraryWindow.h"
#include "MenuTables.h"

#include "icons/IconSet.h"
#include "model/AppModel.h"
#include "theme/Palette.h"

#include "StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

// The name of the dynamic property in which each action stores its MenuCommand; commandOf reads it
// back.
const char* const commandProperty = "tuckeryMenuCommand";

// The standard editing commands go to the focused control, or the nearest of its containers,
// that has a slot of that name.
const char* editingSlot(MenuCommand command)
{
    // The names include the parentheses because indexOfMethod matches full signatures; perform
    // strips them before invoking the slot.
    switch (command) {
    case MenuCommand::cut: return "cut()";
    case MenuCommand::copy: return "copy()";
    case MenuCommand::paste: return "paste()";
    case MenuCommand::selectAll: return "selectAll()";
    default: return nullptr;
    }
}

QObject* responderFor(MenuCommand command)
{
    const char* slot = editingSlot(command);
    if (!slot)
        return nullptr;
    // The search walks from the focused widget up through its parents and stops at the first
    // window, so a widget in another window is never chosen. For example, with a line edit
    // focused, Cut finds that line edit's cut() slot; with nothing focused the loop never runs,
    // and nullptr disables the item.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(slot) >= 0)
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

MenuCommand commandOf(const QAction* action)
{
    return MenuCommand(action->property(commandProperty).toInt());
}

bool isUndoKey(const QKeyEvent* event)
{
    // Only Control+Z with no other modifier matches; Control+Shift+Z is a different combination
    // and is not treated as Undo.
    return event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Z);
}

} // namespace

QMenu* AppDelegate::buildMenu(const QString& title, const QList<MenuEntry>& entries, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    for (const MenuEntry& entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // Stored as an int so that it fits in a QVariant property.
        action->setProperty(commandProperty, int(entry.command));
        if (!entry.key.isEmpty()) {
            action->setShortcut(entry.key);
            // ApplicationShortcut lets the key act from any window of the application, not only
            // from the window of the menu bar.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        const MenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] {
            // A shortcut reaches the command without the menu being shown: validate it here too.
            if (validateMenuItem(command))
                perform(command);
        });
    }
    // Items are validated each time the menu is shown; afterwards they are left enabled so
    // that their shortcuts reach the validation above.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                action->setEnabled(validateMenuItem(commandOf(action)));
        }
    });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* action : menu->actions())
            action->setEnabled(true);
    });
    return menu;
}

void AppDelegate::setupMenus()
{
    QMenuBar* bar = m_libraryWindow->menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    // The menus are added to the bar in this order, so the application menu comes first.
    const std::pair<QString, QList<MenuEntry>> menus[] = {
        {MenuTables::applicationMenuTitle(), MenuTables::applicationMenu()},
        {QStringLiteral("File"), MenuTables::fileMenu()},
        {QStringLiteral("Edit"), MenuTables::editMenu()},
    };
    for (const auto& [title, entries] : menus) {
        QMenu* menu = buildMenu(title, entries, bar);
        bar->addMenu(menu);
        // Only actions with a key are collected; addMenuKeys and addMenuKeysToSheet give exactly
        // these to other windows.
        for (QAction* action : menu->actions()) {
            if (!action->shortcut().isEmpty())
                m_keyedActions.append(action);
        }
    }
    // The Undo key goes to the Undo command even while a text field has the keyboard: the
    // command gives the field's own undo the first chance.
    qApp->installEventFilter(this);
}

void AppDelegate::setupStatusItem()
{
    m_statusItem = std::make_unique<StatusItem>();
    m_statusItem->setImage(IconSet::icon(QStringLiteral("square.stack.3d.up"),
                                         Palette::color(PaletteColor::ink, AppAppearance::black)),
                           QStringLiteral("Tuckery"));
    // The status menu has no parent widget; m_statusMenu owns it.
    m_statusMenu.reset(buildMenu(QStringLiteral("Tuckery"), MenuTables::statusMenu(), nullptr));
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    m_statusItem->setMenu(m_statusMenu.get());
    // A click on the status item is handled as a reopen, so the library window comes forward.
    connect(m_statusItem.get(), &StatusItem::clicked, this, &AppDelegate::applicationShouldHandleReopen);
}

void AppDelegate::addMenuKeys(QWidget* window)
{
    // The panels answer the menus' keys as the library window does.
    window->addActions(m_keyedActions);
}

bool AppDelegate::validateMenuItem(MenuCommand command) const
{
    switch (command) {
    case MenuCommand::undo:
        // Undo is enabled when the focused field can undo, or when the model has a library change
        // to undo.
        return textUndoTarget() != nullptr || (m_model && m_model->canUndo());
    case MenuCommand::checkForUpdates:
        // Before a model exists, Check for Updates is disabled.
        return m_model && m_model->updater().validateMenuItem();
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::selectAll:
        return responderFor(command) != nullptr;
    case MenuCommand::closeWindow:
        return QApplication::activeWindow() != nullptr;
    default:
        return true;
    }
}

void AppDelegate::perform(MenuCommand command)
{
    // Every command needs the model, so none acts before the launch has made it.
    if (!m_model)
        return;
    AppModel& model = *m_model;
    switch (command) {
    case MenuCommand::separator: return;
    case MenuCommand::openSettings: openSettings(); return;
    case MenuCommand::checkForUpdates: model.updater().checkForUpdates(); return;
    case MenuCommand::hide: hideApplication(); return;
    case MenuCommand::quit: terminate(); return;
    case MenuCommand::openTabSearch: openTabSearch(); return;
    case MenuCommand::closeDuplicateTabs: model.closeDuplicateTabs(); return;
    case MenuCommand::cleanUpTabs: model.runTabCleanup(); return;
    case MenuCommand::saveClipboard: model.saveCurrentClipboard(); return;
    case MenuCommand::addLink: addLink(); return;
    case MenuCommand::openLibrary: openLibrary(); return;
    case MenuCommand::captureTab: model.capture(CaptureAction::quick); return;
    case MenuCommand::captureNote: model.capture(CaptureAction::note); return;
    case MenuCommand::captureSelected: model.capture(CaptureAction::selected); return;
    case MenuCommand::captureWindow: model.capture(CaptureAction::window); return;
    case MenuCommand::importLibrary: {
        // The open panel comes after the menu has closed.
        QPointer<AppModel> target(&model);
        QTimer::singleShot(0, &model, [target] {
            if (target)
                target->importLibrary();
        });
        return;
    }
    case MenuCommand::exportLibrary: model.exportLibrary(); return;
    case MenuCommand::closeWindow:
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        return;
    case MenuCommand::undo: performUndo(); return;
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::selectAll:
        if (QObject* responder = responderFor(command)) {
            // For example, Copy gives "copy()", which is cut at the parenthesis to "copy", the
            // plain method name that invokeMethod takes.
            const QByteArray slot(editingSlot(command));
            QMetaObject::invokeMethod(responder, slot.left(slot.indexOf('(')).constData());
        }
        return;
    case MenuCommand::find: focusSearch(); return;
    }
}

QWidget* AppDelegate::textUndoTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    // Each case returns the field only when it is editable and has something to undo, so a
    // read-only or untouched field lets Undo fall through to the library change.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly() && line->isUndoAvailable() ? line : nullptr;
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly() && text->document()->isUndoAvailable() ? text : nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly() && plain->document()->isUndoAvailable() ? plain : nullptr;
    return nullptr;
}

void AppDelegate::performUndo()
{
    // Typing in the focused field is undone first, then the last library change.
    QWidget* target = textUndoTarget();
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->undo();
    else if (auto* text = qobject_cast<QTextEdit*>(target))
        text->undo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
        plain->undo();
    else if (m_model)
        m_model->undoLastAction();
}

void AppDelegate::addMenuKeysToSheet(QWidget* window)
{
    // Only separate windows owned, directly or through their parents, by the library window get
    // the keys. The library window already has them, and popups and tooltips are skipped.
    if (!m_libraryWindow || !window->isWindow() || window == m_libraryWindow.get())
        return;
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return;
    QWidget* owner = window->parentWidget();
    while (owner && owner != m_libraryWindow.get())
        owner = owner->parentWidget();
    if (!owner)
        return;
    // Undo stays with the sheet's own text fields.
    for (QAction* action : std::as_const(m_keyedActions)) {
        // The contains check keeps an action from being added twice when the same window is
        // offered again.
        if (commandOf(action) != MenuCommand::undo && !window->actions().contains(action))
            window->addAction(action);
    }
}

void AppDelegate::hideApplication()
{
    // The sheets on the library window are hidden with it and shown again when it comes back;
    // a sheet closed meanwhile (its model property cleared) stays closed.
    if (m_libraryWindow && m_libraryWindow->isVisible()) {
        // The list is rebuilt on each hide, so sheets remembered by an earlier hide are forgotten.
        m_hiddenSheets.clear();
        const QList<QWidget*> sheets = openSheets();
        for (QWidget* sheet : sheets) {
            m_hiddenSheets.append(sheet);
            if (auto* dialog = qobject_cast<QDialog*>(sheet)) {
                // The connection fires once, when the dialog finishes in any way, and drops it
                // from the list before bringLibraryForward can show it again.
                connect(dialog, &QDialog::finished, this, [this, dialog] { m_hiddenSheets.removeAll(dialog); },
                        Qt::SingleShotConnection);
            }
        }
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Open menus are left alone; every other visible top-level window, panels included, is
        // hidden.
        if (window->isVisible() && !window->inherits("QMenu"))
            window->hide();
    }
}

void AppDelegate::terminate()
{
    // The window frame is saved first, so the next launch can restore it.
    if (m_libraryWindow)
        m_libraryWindow->saveFrame();
    QCoreApplication::quit();
}

bool AppDelegate::filterUndoKey(QObject* watched, QEvent* event)
{
    // Only the shortcut-override event of Control+Z is considered. Overriding a shortcut is what a
    // text field does to keep a key for itself.
    if (event->type() != QEvent::ShortcutOverride || !isUndoKey(static_cast<QKeyEvent*>(event)))
        return false;
    if (!qobject_cast<QLineEdit*>(watched) && !qobject_cast<QTextEdit*>(watched) && !qobject_cast<QPlainTextEdit*>(watched))
        return false;
    // Only where the Undo command answers the key: the library window and the panels.
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // Fields in other windows, such as sheets, are not claimed, so they keep their own Undo key.
    return window == m_libraryWindow.get() || window == m_tabSearchPanel.get() || window == m_captureEditor
           || window == m_tabSelectionPanel;
}
