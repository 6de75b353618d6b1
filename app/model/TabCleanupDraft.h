#pragma once

#include "browser/BrowserTabs.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// Website-cleanup candidates waiting for the user's review.
struct TabCleanupDraft {
    QUuid id;
    QList<BrowserTabSnapshot> tabs;
    QSet<QString> selected; // snapshot ids

    // A fresh id, every tab selected.
    explicit TabCleanupDraft(const QList<BrowserTabSnapshot>& tabs);

    bool operator==(const TabCleanupDraft&) const = default;
};
