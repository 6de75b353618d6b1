/*
 * Settings live in a QHash of QVariants holding bool, QString or QByteArray; the constructor fills
 * it from the file once, and every effective set or remove rewrites the whole file before emitting
 * changed(key). In the file, each type has its own JSON object, and data is written as Base64
 * text. An empty path skips both load and write, so the store stays in memory.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// The file keeps one object per type so that types survive a restart.
const QString kBooleans = QStringLiteral("booleans");
const QString kStrings = QStringLiteral("strings");
const QString kData = QStringLiteral("data");
} // namespace

QString UserDefaults::standardPath()
{
    // No writable config location gives an empty path, which keeps the store in memory.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Tuckery/defaults.json");
}

UserDefaults::UserDefaults(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path))
{
    load();
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto it = m_values.constFind(key);
    // Reads check the stored type, not convertibility: a key set with setString("true") answers
    // nothing from boolValue.
    if (it == m_values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return it->toByteArray();
}

void UserDefaults::setBool(const QString& key, bool value) { set(key, QVariant(value)); }
void UserDefaults::setString(const QString& key, const QString& value) { set(key, QVariant(value)); }
void UserDefaults::setData(const QString& key, const QByteArray& value) { set(key, QVariant(value)); }

void UserDefaults::remove(const QString& key)
{
    // Removing an absent key writes nothing and emits nothing.
    if (m_values.remove(key) == 0)
        return;
    write();
    Q_EMIT changed(key);
}

void UserDefaults::set(const QString& key, QVariant value)
{
    const auto it = m_values.constFind(key);
    // The type is compared first, so the same value with the same type is a no-op (no write, no
    // signal), while a change of type always writes.
    if (it != m_values.cend() && it->typeId() == value.typeId() && *it == value)
        return;
    m_values.insert(key, std::move(value));
    write();
    Q_EMIT changed(key);
}

void UserDefaults::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return;
    const QJsonObject root = doc.object();
    // A missing or non-object section becomes an empty object, so its loop adds nothing.
    const QJsonObject booleans = root.value(kBooleans).toObject();
    for (auto it = booleans.begin(); it != booleans.end(); ++it) {
        // Entries of the wrong JSON type are dropped silently.
        if (it->isBool())
            m_values.insert(it.key(), QVariant(it->toBool()));
    }
    const QJsonObject strings = root.value(kStrings).toObject();
    // This runs after the booleans, so a key present in several sections ends up with the string,
    // and the data loop below overrides both.
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        if (it->isString())
            m_values.insert(it.key(), QVariant(it->toString()));
    }
    const QJsonObject data = root.value(kData).toObject();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it->isString())
            continue;
        // Aborting on errors drops malformed Base64 entirely instead of keeping a partial decode.
        const auto decoded = QByteArray::fromBase64Encoding(it->toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            m_values.insert(it.key(), QVariant(*decoded));
    }
}

void UserDefaults::write()
{
    if (m_path.isEmpty())
        return;
    QJsonObject booleans, strings, data;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // The default branch covers QByteArray, the only other type set() ever stores.
        switch (it->typeId()) {
        case QMetaType::Bool:
            booleans.insert(it.key(), it->toBool());
            break;
        case QMetaType::QString:
            strings.insert(it.key(), it->toString());
            break;
        default:
            data.insert(it.key(), QString::fromLatin1(it->toByteArray().toBase64()));
            break;
        }
    }
    QJsonObject root;
    root.insert(kBooleans, booleans);
    root.insert(kStrings, strings);
    root.insert(kData, data);

    // The parent folder is created first, since the save file cannot be opened inside a missing
    // folder.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // The && chain stops at the first failure; without a commit, QSaveFile discards its temporary
    // file, so the old file stays whole and the values remain only in memory.
    m_lastWriteSucceeded = file.open(QIODevice::WriteOnly) &&
                           file.write(QJsonDocument(root).toJson()) >= 0 && file.commit();
}
