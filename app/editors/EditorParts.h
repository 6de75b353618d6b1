#pragma once

#include <QList>
#include <QString>

#include <functional>

class PlainButton;
class QHBoxLayout;
class QShortcut;
class QWidget;

// Pieces the editors and the tab sheets share.
namespace EditorParts {

// A field under its caption (fieldLabel), `spacing` px apart.
QWidget* captioned(const QString& caption, QWidget* field, int spacing);

// The plain "Cancel" button in ink.
PlainButton* cancelButton(QWidget* parent = nullptr);

// ⌘Return: Ctrl+Return and Ctrl+Enter (keypad) run `save` anywhere inside `scope`'s window,
// the multi-line fields included (there plain Return starts a new line).
QList<QShortcut*> addSaveShortcuts(QWidget* scope, const std::function<void()>& save);

// Return and Enter (keypad) run `action` anywhere in `scope`'s window.
void addReturnShortcuts(QWidget* scope, const std::function<void()>& action);

// A sheet's footer: `cancel` then `confirm`, at the right.
QHBoxLayout* footer(QWidget* cancel, QWidget* confirm);

// Tab moves through `widgets` in this order.
void chainTabOrder(const QList<QWidget*>& widgets);

// Keeps `widget` (fixed width, with a layout) exactly as tall as its content at that width, now
// and whenever its layout changes: tag chips that wrap onto another row make it taller.
void keepHeightFitted(QWidget* widget);

} // namespace EditorParts
