#pragma once

#include "library/SavedLink.h"
#include "browser/BrowserTabs.h"
#include "capture/CaptureShortcut.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The link that the capture editor shows, with the action that opened the editor and the tab
// to close after the save. Its identity is the link's id.
struct CaptureDraft {
    SavedLink link;
    CaptureAction action;
    std::optional<CapturedTabTarget> closeTarget;

    QUuid id() const { return link.id; }
};

// The tabs of a captured window, waiting for the user's choice.
struct TabSelectionDraft {
    QUuid id;
    QList<SavedLink> links; // in captured order
    QSet<QUuid> selected;   // ids of the chosen links

    // A fresh id, every link selected.
    explicit TabSelectionDraft(const QList<SavedLink>& links);

    bool operator==(const TabSelectionDraft&) const = default;
};
