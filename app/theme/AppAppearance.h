#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// One of the two colour themes: "cream" (light) and "black" (dark).
class AppAppearance {
public:
    enum Value { cream, black };

    constexpr AppAppearance(Value value = black) : m_value(value) {}

    // The key the chosen theme is stored under in the user defaults.
    static inline const QString settingKey = QStringLiteral("appAppearance");

    static QList<AppAppearance> allCases() { return {cream, black}; }
    // Exactly "cream" or "black" (letter case matters); nothing for any other text.
    static std::optional<AppAppearance> fromRawValue(const QString& raw);
    // The stored theme: cream for the text "cream", black for anything else or nothing stored.
    static AppAppearance saved(const UserDefaults& defaults);
    // The same rule for a text already read from the store.
    static AppAppearance fromStored(const std::optional<QString>& stored);

    Value value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    bool isDark() const { return m_value == black; }

    // This theme's own colours whatever theme is in force, for miniatures of both themes.
    QColor previewPaper() const;
    QColor previewInk() const;
    QColor previewAccent() const;

    friend bool operator==(AppAppearance a, AppAppearance b) { return a.m_value == b.m_value; }
    friend size_t qHash(AppAppearance a, size_t seed = 0) { return qHash(a.rawValue(), seed); }

private:
    Value m_value;
};
