#pragma once

#include <QString>
#include <QWidget>

// The three pictures of the onboarding tour, one under each page's heading. They are
// illustrations, not controls: nothing in them takes a click or focus. Each stands on the card
// surface, at most 430 px wide and centred in what its container offers.

// The save shortcut as key caps, one per character ("⇧⌘K" gives three), beside what it does.
class ShortcutCard : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutCard(const QString& shortcut, QWidget* parent = nullptr);
    void setShortcut(const QString& shortcut);
    QString shortcut() const { return m_shortcut; }

private:
    QString m_shortcut;
    QWidget* m_caps = nullptr;
};

// A miniature of the library: a search field and two saved links, with the swipe hint.
class LibraryPreviewCard : public QWidget {
    Q_OBJECT
public:
    static QString firstSampleDomain();  // "dev.to"
    static QString secondSampleDomain(); // "example.com"

    explicit LibraryPreviewCard(QWidget* parent = nullptr);

    // One sample row of the library list.
    static QWidget* previewRow(const QString& title, const QString& domain, const QString& icon);
};

// The two swipe actions of a library row, Delete and Archive, and a hint.
class TidyPreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit TidyPreviewCard(QWidget* parent = nullptr);
};
