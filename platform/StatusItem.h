#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QSystemTrayIcon;

// The application's item in the desktop's status area (the system tray): an icon with a menu.
// A primary click on the icon asks for the application's window; the menu opens from the icon.
// Where the desktop has no tray the item and its menu still exist, so every command stays
// reachable through menu(), but nothing is shown.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // The icon, drawn as a monochrome template, and the text that names it to assistive
    // technology; a null icon leaves the item without an image.
    void setImage(const QIcon& icon, const QString& accessibilityDescription);
    QIcon image() const { return m_icon; }
    QString accessibilityDescription() const { return m_description; }

    void setMenu(QMenu* menu);
    QMenu* menu() const { return m_menu; }

    // Whether a tray shows the item.
    bool isShown() const;

Q_SIGNALS:
    void clicked();

private:
    QIcon m_icon;
    QString m_description;
    QPointer<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
