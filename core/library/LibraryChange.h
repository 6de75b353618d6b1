#pragma once

#include "library/Library.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

// One change of a library in the terms it was made in: links taken out, links put in at the
// front, links replaced where they stand, the collections, or a whole new library. The model
// makes the change on its library and hands the same record to the library writer, which makes
// it on what it writes next: neither copies the other's list of links.
struct LibraryChange {
    std::optional<Library> whole;                    // everything, when set
    QList<qsizetype> removed;                        // positions before the change, ascending
    QList<SavedLink> insertedAtFront;                // in list order
    QList<std::pair<qsizetype, SavedLink>> replaced; // positions after the change, new values
    std::optional<QStringList> collections;          // after the change

    // Makes the change on the library, in the order above: removals, then the links put in at
    // the front, then the replacements, then the collections.
    void applyTo(Library& library) const;

    bool isEmpty() const
    {
        return !whole && removed.isEmpty() && insertedAtFront.isEmpty() && replaced.isEmpty()
               && !collections;
    }
};
