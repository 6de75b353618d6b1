/*
 * Makes a recorded change on a library: either the whole library replaced, or its parts changed in
 * turn.
 */
#include "library/LibraryChange.h"

void LibraryChange::applyTo(Library& library) const
{
    if (whole) {
        library = *whole;
        return;
    }
    // Removal positions count from before the change and replacement positions from after it, so
    // removals must come first.
    if (!removed.isEmpty())
        library.remove(removed);
    if (!insertedAtFront.isEmpty())
        library.prepend(insertedAtFront);
    for (const auto& [position, link] : replaced)
        library.replace(position, link);
    if (collections)
        library.collections = *collections;
}
