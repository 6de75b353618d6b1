#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// What a menu item does. Most items call the delegate; the update items go to the update
// checker; the rest (hide, quit, close window and the text-editing items) go to the
// application, the active window or the focused control.
enum class MenuCommand {
    separator,
    openSettings,
    checkForUpdates,
    hide,
    quit,
    openTabSearch,
    closeDuplicateTabs,
    cleanUpTabs,
    saveClipboard,
    addLink,
    openLibrary,
    captureTab,
    captureNote,
    captureSelected,
    captureWindow,
    importLibrary,
    exportLibrary,
    closeWindow,
    undo,
    cut,
    copy,
    paste,
    selectAll,
    find,
};

// One row of a menu: its title, its key (Ctrl stands for the Command key; empty for none) and
// its command. A separator has no title.
struct MenuEntry {
    QString title;
    QKeySequence key;
    MenuCommand command = MenuCommand::separator;

    static MenuEntry separator() { return {}; }
    bool isSeparator() const { return command == MenuCommand::separator; }
};

// The menus, as built once at launch and never changed: the main menu's application, File and
// Edit menus (title case) and the status item's menu (sentence case).
namespace MenuTables {

QString applicationMenuTitle(); // "Tuckery"
QList<MenuEntry> applicationMenu();
QList<MenuEntry> fileMenu();
QList<MenuEntry> editMenu();
QList<MenuEntry> statusMenu();

} // namespace MenuTables
