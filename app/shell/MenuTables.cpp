/*
 * Describes the fixed menus as lists of MenuEntry rows. The local item helper builds each row from
 * a UTF-8 title, a portable key-sequence string and a command; separators are default entries. The
 * File menu and the status menu share most commands. The status menu uses sentence case and gives
 * Quit its only shortcut. Each function builds a new list on every call and keeps no state.
 */
#include "MenuTables.h"

namespace {

// An empty key string yields an empty QKeySequence, which means no shortcut. The key text is read
// as Latin-1 in QKeySequence's portable format, so "Ctrl+," is Ctrl with comma.
MenuEntry item(const char* title, MenuCommand command, const char* key = "")
{
    return {QString::fromUtf8(title), QKeySequence(QString::fromLatin1(key)), command};
}

} // namespace

namespace MenuTables {

QString applicationMenuTitle()
{
    return QStringLiteral("Tuckery");
}

QList<MenuEntry> applicationMenu()
{
    using C = MenuCommand;
    // Settings is at the top, then the update check, then hide and quit, with separators between
    // the three groups.
    return {
        item("Settings…", C::openSettings, "Ctrl+,"),
        MenuEntry::separator(),
        item("Check for Updates…", C::checkForUpdates),
        MenuEntry::separator(),
        item("Hide Tuckery", C::hide, "Ctrl+H"),
        item("Quit Tuckery", C::quit, "Ctrl+Q"),
    };
}

QList<MenuEntry> fileMenu()
{
    using C = MenuCommand;
    // The groups are: tab tools with adding and opening the library, then the capture commands,
    // then backup import and export, then closing the window.
    return {
        item("Search Open Tabs…", C::openTabSearch),
        item("Close Duplicate Tabs", C::closeDuplicateTabs),
        item("Clean Up Tabs…", C::cleanUpTabs),
        item("Save Copied Link", C::saveClipboard),
        item("Add Link…", C::addLink, "Ctrl+N"),
        item("Open Library", C::openLibrary, "Ctrl+0"),
        MenuEntry::separator(),
        item("Save Current Browser Tab", C::captureTab),
        item("Save with a Note…", C::captureNote),
        item("Save Selected Tabs…", C::captureSelected),
        item("Save Browser Window", C::captureWindow),
        MenuEntry::separator(),
        item("Import Backup…", C::importLibrary),
        item("Export Backup…", C::exportLibrary),
        MenuEntry::separator(),
        item("Close Window", C::closeWindow, "Ctrl+W"),
    };
}

QList<MenuEntry> editMenu()
{
    using C = MenuCommand;
    // Editing commands, with Find set apart by a separator.
    return {
        item("Undo", C::undo, "Ctrl+Z"),
        item("Cut", C::cut, "Ctrl+X"),
        item("Copy", C::copy, "Ctrl+C"),
        item("Paste", C::paste, "Ctrl+V"),
        item("Select All", C::selectAll, "Ctrl+A"),
        MenuEntry::separator(),
        item("Find…", C::find, "Ctrl+F"),
    };
}

QList<MenuEntry> statusMenu()
{
    using C = MenuCommand;
    // The status menu's first item opens the library with the same command as File's Open Library,
    // but without a shortcut.
    return {
        item("Open Tuckery", C::openLibrary),
        item("Search open tabs…", C::openTabSearch),
        item("Close duplicate tabs", C::closeDuplicateTabs),
        item("Clean up tabs…", C::cleanUpTabs),
        MenuEntry::separator(),
        item("Save current tab", C::captureTab),
        item("Save copied link", C::saveClipboard),
        item("Save with a note…", C::captureNote),
        item("Save selected tabs…", C::captureSelected),
        item("Save all tabs in this window", C::captureWindow),
        item("Add a link…", C::addLink),
        MenuEntry::separator(),
        item("Settings…", C::openSettings),
        item("Check for Updates…", C::checkForUpdates),
        item("Quit Tuckery", C::quit, "Ctrl+Q"),
    };
}

} // namespace MenuTables
