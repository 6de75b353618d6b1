// The single-link actions of the library window, its rows and its sheets.
#include "AppModel.h"

#include "UserDefaults.h"

#include "Pasteboard.h"
#include "Workspace.h"

#include <QTimer>
#include <QUrl>

namespace {
CaptureNotice plainNotice(const QString& title, const QString& message)
{
    return CaptureNotice(title, message, false, false, std::nullopt);
}
} // namespace

std::optional<qsizetype> AppModel::storedCopyIndex(const QString& url) const
{
    // A web address is looked up as the library stores it (trimmed), so that the known-or-new
    // decision is the one that Library::insert and Library::saveAnnotated make.
    const std::optional<WebAddress> address = Library::validatedURL(url);
    return m_views.firstWithIdentity(Library::identity(address ? address->text() : url));
}

void AppModel::presentAdd()
{
    QTimer::singleShot(0, this, [this] { setShowingAdd(true); });
}

bool AppModel::add(const QString& url, const QString& title, const QString& collection,
                   const QString& note, const QStringList& tags, std::function<void(bool saved)> finished)
{
    const std::optional<WebAddress> address = Library::validatedURL(url);
    if (!address) {
        setError(QStringLiteral("Enter a complete web address beginning with https:// or http://."));
        return false;
    }
    SavedLink link(address->text(), title, QStringLiteral("Manual"), collection, now());
    link.note = note;
    link.tags = SavedLink::normalizedTags(tags);

    if (storedCopyIndex(link.url)) {
        setError(std::nullopt); // the add went through: an earlier failure no longer stands
        notify(plainNotice(QStringLiteral("Already saved"),
                           QStringLiteral("This link is already in your library. No duplicate added.")));
        if (finished)
            finished(true);
        return true;
    }
    if (!insertLinks({link}, {}, {}, false, QStringLiteral("Save Link"),
                     [this, hasNote = !note.isEmpty(), hasTags = !tags.isEmpty(),
                      finished = std::move(finished)](bool saved, int added) {
                    if (saved) {
                        record(UsageEvent::linksSaved, added);
                        if (hasNote)
                            record(UsageEvent::noteSaved);
                        if (hasTags)
                            record(UsageEvent::tagsSaved);
                        notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link saved")));
                    }
                    if (finished)
                        finished(saved);
                }))
        return false;
    setError(std::nullopt);
    return true;
}

bool AppModel::update(const SavedLink& link, std::function<void(bool saved)> finished)
{
    const QList<SavedLink>& links = m_library.links();
    qsizetype index = -1;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (links.at(i).id == link.id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    const SavedLink& before = links.at(index);
    SavedLink stored = before;
    stored.title = link.title;
    stored.note = link.note;
    stored.tags = SavedLink::normalizedTags(link.tags);
    stored.isFavorite = link.isFavorite;
    const bool noteChanged = stored.note != before.note;
    const bool tagsChanged = stored.tags != before.tags;
    if (!replaceLinks({{index, stored}}, false, QStringLiteral("Edit Link"), false,
                      [this, noteChanged, tagsChanged, finished = std::move(finished)](bool saved) {
                    if (saved && noteChanged)
                        record(UsageEvent::noteSaved);
                    if (saved && tagsChanged)
                        record(UsageEvent::tagsSaved);
                    if (finished)
                        finished(saved);
                }))
        return false;
    setError(std::nullopt);
    return true;
}

void AppModel::favorite(const SavedLink& link)
{
    const QUuid id = link.id;
    QTimer::singleShot(0, this, [this, id] {
        const QList<SavedLink>& links = m_library.links();
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (links.at(i).id != id)
                continue;
            SavedLink stored = links.at(i);
            stored.isFavorite = !stored.isFavorite;
            replaceLinks({{i, stored}}, false,
                         stored.isFavorite ? QStringLiteral("Favorite Link") : QStringLiteral("Remove Favorite"),
                         false);
            return;
        }
    });
}

void AppModel::labelImportance(const SavedLink& link, std::optional<LinkImportance> importance)
{
    const QUuid id = link.id;
    QTimer::singleShot(0, this, [this, id, importance] {
        const QList<SavedLink>& links = m_library.links();
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (links.at(i).id != id)
                continue;
            SavedLink stored = links.at(i);
            stored.importance = importance;
            replaceLinks({{i, stored}}, false, QStringLiteral("Change Importance"), false,
                         [this, labeled = importance.has_value()](bool saved) {
                             if (saved && labeled)
                                 record(UsageEvent::importanceLabeled);
                         });
            return;
        }
    });
}

void AppModel::deleteLink(const SavedLink& link)
{
    QList<qsizetype> positions;
    const QList<SavedLink>& links = m_library.links();
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (links.at(i).id == link.id)
            positions.append(i);
    }
    if (!removeLinks(positions, QStringLiteral("Delete Link"), [this](bool saved) {
            if (saved)
                notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link deleted")));
        }))
        return;
    setSelectedID(std::nullopt);
}

void AppModel::open(const SavedLink& link)
{
    const std::optional<WebAddress> address = Library::validatedURL(link.url);
    if (!address) {
        setError(QStringLiteral("This link is not a valid web address."));
        return;
    }
    if (m_environment.workspace && m_environment.workspace->openURL(QUrl::fromEncoded(address->text().toUtf8())))
        record(UsageEvent::linkOpened);
}

void AppModel::copy(const SavedLink& link)
{
    if (m_environment.pasteboard)
        m_environment.pasteboard->clearContentsAndSetString(link.url);
    record(UsageEvent::linkCopied);
    notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link copied")));
}

void AppModel::share(const SavedLink& link)
{
    setSwipedLinkID(std::nullopt);
    setSharingLink(link);
}

void AppModel::completeOnboarding()
{
    m_environment.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
    if (!m_onboardingCompleted) {
        m_onboardingCompleted = true;
        Q_EMIT onboardingCompletedChanged();
    }
    setShowingOnboarding(false);
}
