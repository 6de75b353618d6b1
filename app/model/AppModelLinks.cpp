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
    // An invalid address is looked up as the raw text given.
    return m_views.firstWithIdentity(Library::identity(address ? address->text() : url));
}

void AppModel::presentAdd()
{
    // The add sheet is opened on the next event-loop turn.
    QTimer::singleShot(0, this, [this] { setShowingAdd(true); });
}

bool AppModel::add(const QString& url, const QString& title, const QString& collection,
                   const QString& note, const QStringList& tags)
{
    const std::optional<WebAddress> address = Library::validatedURL(url);
    // An invalid address sets the window error and returns false without touching the library.
    if (!address) {
        setError(QStringLiteral("Enter a complete web address beginning with https:// or http://."));
        return false;
    }
    SavedLink link(address->text(), title, QStringLiteral("Manual"), collection, now());
    link.note = note;
    link.tags = SavedLink::normalizedTags(tags);

    // A link that is already stored counts as success: nothing is written and any earlier error is
    // cleared.
    if (storedCopyIndex(link.url)) {
        setError(std::nullopt); // the add went through: an earlier failure no longer stands
        notify(plainNotice(QStringLiteral("Already saved"),
                           QStringLiteral("This link is already in your library. No duplicate added.")));
        return true;
    }
    Library changed = m_library;
    const int added = changed.insert({link});
    // Usage and the "Link saved" notice follow as soon as commit accepts the change, before the
    // write has finished; only a refused commit returns false.
    if (!commit(changed, false, QStringLiteral("Save Link"), false, true))
        return false;
    record(UsageEvent::linksSaved, added);
    if (!note.isEmpty())
        record(UsageEvent::noteSaved);
    if (!tags.isEmpty())
        record(UsageEvent::tagsSaved);
    setError(std::nullopt);
    notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link saved")));
    return true;
}

bool AppModel::update(const SavedLink& link)
{
    const QList<SavedLink>& links = m_library.links();
    qsizetype index = -1;
    // The link is found by id with a linear scan; an unknown id returns false.
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (links.at(i).id == link.id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    const SavedLink before = links.at(index);
    Library changed = m_library;
    SavedLink& stored = changed.mutableLinks()[index];
    // Only the title, note, tags and favorite flag are taken from the argument; every other stored
    // field is kept.
    stored.title = link.title;
    stored.note = link.note;
    stored.tags = SavedLink::normalizedTags(link.tags);
    stored.isFavorite = link.isFavorite;
    const SavedLink after = stored;
    if (!commit(changed, false, QStringLiteral("Edit Link"), false, true))
        return false;
    // Usage is recorded by comparing the stored note and normalized tags before and after, so an
    // edit that leaves them equal records nothing.
    if (after.note != before.note)
        record(UsageEvent::noteSaved);
    if (after.tags != before.tags)
        record(UsageEvent::tagsSaved);
    setError(std::nullopt);
    return true;
}

void AppModel::favorite(const SavedLink& link)
{
    const QUuid id = link.id;
    // The toggle runs on the next event-loop turn and looks up the id again then, so a link
    // removed in the meantime is skipped; it flips the stored flag rather than using the
    // argument's.
    QTimer::singleShot(0, this, [this, id] {
        const QList<SavedLink>& links = m_library.links();
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (links.at(i).id != id)
                continue;
            Library changed = m_library;
            SavedLink& stored = changed.mutableLinks()[i];
            stored.isFavorite = !stored.isFavorite;
            commit(changed, false,
                   stored.isFavorite ? QStringLiteral("Favorite Link") : QStringLiteral("Remove Favorite"),
                   false, true);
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
            Library changed = m_library;
            // Passing no importance clears the label; usage is recorded only when a label is set
            // and commit accepts the change.
            changed.mutableLinks()[i].importance = importance;
            if (commit(changed, false, QStringLiteral("Change Importance"), false, true) && importance)
                record(UsageEvent::importanceLabeled);
            return;
        }
    });
}

void AppModel::deleteLink(const SavedLink& link)
{
    Library changed = m_library;
    // Every stored link with the id is removed.
    changed.mutableLinks().removeIf([&](const SavedLink& stored) { return stored.id == link.id; });
    // The selection is cleared and the notice shown only when commit accepts the change.
    if (!commit(changed, false, QStringLiteral("Delete Link"), false))
        return;
    setSelectedID(std::nullopt);
    notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link deleted")));
}

void AppModel::open(const SavedLink& link)
{
    const std::optional<WebAddress> address = Library::validatedURL(link.url);
    if (!address) {
        setError(QStringLiteral("This link is not a valid web address."));
        return;
    }
    // Usage is recorded only when a workspace is present and reports that it opened the address.
    if (m_environment.workspace && m_environment.workspace->openURL(QUrl::fromEncoded(address->text().toUtf8())))
        record(UsageEvent::linkOpened);
}

void AppModel::copy(const SavedLink& link)
{
    // The copy is recorded and announced even when there is no pasteboard.
    if (m_environment.pasteboard)
        m_environment.pasteboard->clearContentsAndSetString(link.url);
    record(UsageEvent::linkCopied);
    notify(plainNotice(QStringLiteral("Tuckery"), QStringLiteral("Link copied")));
}

void AppModel::share(const SavedLink& link)
{
    // The swiped row is cleared before the share sheet's link is set.
    setSwipedLinkID(std::nullopt);
    setSharingLink(link);
}

void AppModel::completeOnboarding()
{
    // The flag is written to defaults every time; the signal is emitted only the first time the
    // model sees it change.
    m_environment.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
    if (!m_onboardingCompleted) {
        m_onboardingCompleted = true;
        Q_EMIT onboardingCompletedChanged();
    }
    setShowingOnboarding(false);
}
