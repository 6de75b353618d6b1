/*
 * Shares one AccessibleAnnouncer that writes the text into the element's accessible description
 * and raises an Alert; the priority is ignored.
 */
#include "Announcer.h"

#include <QAccessible>
#include <QWidget>

Announcer& Announcer::standard()
{
    static AccessibleAnnouncer announcer;
    return announcer;
}

void AccessibleAnnouncer::announce(QWidget* element, const QString& text, Priority)
{
    if (!element)
        return;
    element->setAccessibleDescription(text);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent alert(element, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
