/*
 * Wraps an optional QSystemTrayIcon: the icon, description and menu are always stored, and only
 * pushed to a tray when one existed at construction.
 */
#include "StatusItem.h"

#include <QMenu>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject* parent) : QObject(parent)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = std::make_unique<QSystemTrayIcon>();
    // Trigger and DoubleClick become clicked(); other reasons, such as the context click that
    // opens the menu, emit nothing.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked();
    });
}

// Defined here, where QSystemTrayIcon is a complete type, so the unique_ptr can delete it.
StatusItem::~StatusItem() = default;

void StatusItem::setImage(const QIcon& icon, const QString& accessibilityDescription)
{
    m_icon = icon;
    m_description = accessibilityDescription;
    if (!m_tray)
        return;
    m_tray->setIcon(icon);
    m_tray->setToolTip(accessibilityDescription);
    // A tray item without an image cannot be shown.
    m_tray->setVisible(!icon.isNull());
}

void StatusItem::setMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_tray)
        m_tray->setContextMenu(menu);
}

bool StatusItem::isShown() const
{
    return m_tray && m_tray->isVisible();
}
