/*
 * Builds the two review drafts, each with a fresh random id and every item it was given already
 * selected.
 */
#include "CaptureDraft.h"
#include "TabCleanupDraft.h"

TabSelectionDraft::TabSelectionDraft(const QList<SavedLink>& links)
    : id(QUuid::createUuid()), links(links)
{
    for (const SavedLink& link : links)
        selected.insert(link.id);
}

TabCleanupDraft::TabCleanupDraft(const QList<BrowserTabSnapshot>& tabs)
    : id(QUuid::createUuid()), tabs(tabs)
{
    for (const BrowserTabSnapshot& tab : tabs)
        selected.insert(tab.id());
}
