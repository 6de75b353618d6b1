#pragma once

#include <QProcess>
#include <QString>

// Saves of a library file that stop partway, made by a child process the system stops as it
// writes its temporary copy, so that tests see exactly what a stopped save leaves behind.
namespace StoppedSave {

// A save of `path` killed while writing its copy, which it leaves behind. Records a test
// failure and answers false unless the save ended that way.
bool leaveCopy(const QString& path);

// A save of `path` that stays inside its write (its copy locked, as a running save's is) for as
// long as this object lives or until end().
class Held {
public:
    explicit Held(const QString& path);
    ~Held() { end(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // Whether the save got as far as writing its copy and is held there.
    bool isHeld() const { return m_held; }
    // Kills the held save, leaving its copy behind.
    void end();

private:
    QProcess m_process;
    bool m_held = false;
};

} // namespace StoppedSave
