#pragma once

#include <QString>

// Where the script host lives: the program that runs the automation programs
// ("<host> -l JavaScript -e <program>").
class ScriptHost {
public:
    // TUCKERY_SCRIPT_HOST when set; else /usr/bin/osascript when it exists; else the
    // stand-in in the source tree, tools/script-host/osascript.
    static ScriptHost standard();

    explicit ScriptHost(QString executable) : m_executable(std::move(executable)) {}

    const QString& executable() const { return m_executable; }

private:
    QString m_executable;
};
