#pragma once

#include <QString>

class QWidget;

// Accessibility announcements: a sentence read out by assistive technology on behalf of an
// element on screen, at a priority.
class Announcer {
public:
    enum class Priority { low = 10, medium = 50, high = 90 };

    virtual ~Announcer() = default;
    virtual void announce(QWidget* element, const QString& text, Priority priority) = 0;

    // The accessibility bridge of the running application.
    static Announcer& standard();
};

// Here an announcement is an accessibility alert raised by the element, whose description
// carries the text; the desktop's screen reader speaks alerts at once. Nothing happens while no
// assistive technology listens.
class AccessibleAnnouncer : public Announcer {
public:
    void announce(QWidget* element, const QString& text, Priority priority) override;
};
