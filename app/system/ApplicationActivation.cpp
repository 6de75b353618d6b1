/*
 * When no window is active, the first visible, unminimised widget in topLevelWidgets order is
 * used. If there is none, nothing happens.
 */
#include "ApplicationActivation.h"

#include <QApplication>
#include <QWidget>

void activateApplication()
{
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && !candidate->isMinimized()) {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}
