#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// A typed key-value store for settings. Booleans, strings and data are kept apart, so a
// Boolean read back after a restart is still a Boolean and not the text "true".
//
// The store lives in one JSON file, rewritten atomically after every change. With an empty
// path it keeps everything in memory (tests, and a process without a config folder).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The file used by the running application: Tuckery/defaults.json under the user's
    // configuration folder.
    static QString standardPath();

    explicit UserDefaults(QString path = {}, QObject* parent = nullptr);

    QString path() const { return m_path; }

    // Absent when the key is missing or holds another type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const
    {
        return boolValue(key).value_or(fallback);
    }

    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    bool contains(const QString& key) const { return m_values.contains(key); }

    // False when the last write of the file failed; the values stay in memory.
    bool lastWriteSucceeded() const { return m_lastWriteSucceeded; }

Q_SIGNALS:
    void changed(const QString& key);

private:
    void set(const QString& key, QVariant value);
    void load();
    void write();

    QString m_path;
    QHash<QString, QVariant> m_values; // bool, QString or QByteArray
    bool m_lastWriteSucceeded = true;
};
