// Offers to save web links copied to the clipboard, and the "Save Copied Link" command.
#include "AppModel.h"

#include "capture/ClipboardLink.h"
#include "capture/LinkTitle.h"

#include "Pasteboard.h"

#include <QTimer>

void AppModel::offerClipboard(const QString& url)
{
    // No offer is made while clipboard saving is off or while a capture, a draft or a tab
    // selection is in progress, and links already in the library are never offered.
    if (!m_clipboardEnabled || m_isCapturing || m_draft || m_tabSelection)
        return;
    if (storedCopyIndex(url))
        return;
    const std::optional<WebAddress> address = WebAddress::parse(url);
    // The message falls back to "Copied web link" when the text doesn't parse as a web address or
    // has no host; the URL itself rides along as the notice's last argument.
    const QString host = address ? address->host().value_or(QString()) : QString();
    notify(CaptureNotice(QStringLiteral("Save copied link?"),
                         host.isEmpty() ? QStringLiteral("Copied web link") : host, false, false, url));
}

void AppModel::saveClipboard(const QString& url, bool withNote)
{
    // The save runs on the next event-loop turn rather than inside the caller.
    QTimer::singleShot(0, this, [this, url, withNote] {
        const SavedLink link(url, LinkTitle::best(url, QString(), {}), QStringLiteral("Clipboard"),
                             QStringLiteral("Inbox"), now());
        if (!withNote) {
            // Whether the link is new is decided before saving, so the clipboard usage event is
            // recorded only for links that weren't already stored and only once the save reports
            // success.
            const bool isNew = !storedCopyIndex(link.url);
            saveCaptured({link}, true, [this, isNew](bool saved) {
                if (saved && isNew)
                    record(UsageEvent::clipboardSaved);
            });
            return;
        }
        const std::optional<qsizetype> stored = storedCopyIndex(link.url);
        // Saving with a note opens a note draft on the stored copy when the link is already saved,
        // so the existing entry is edited instead of a second one being started.
        beginDraft(stored ? m_library.links().at(*stored) : link, CaptureAction::note, std::nullopt);
    });
}

void AppModel::saveCurrentClipboard()
{
    // A missing pasteboard and text that ClipboardLink doesn't accept as a link both end in the
    // "No copied link" error.
    const std::optional<QString> text =
        m_environment.pasteboard ? m_environment.pasteboard->string() : std::nullopt;
    if (text) {
        if (const std::optional<WebAddress> url = ClipboardLink::parse(*text)) {
            saveClipboard(url->text(), false);
            return;
        }
    }
    notify(CaptureNotice(QStringLiteral("No copied link"),
                         QStringLiteral("Copy a complete http:// or https:// web address first."),
                         true, false, std::nullopt));
}
