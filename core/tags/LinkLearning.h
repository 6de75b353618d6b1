#pragma once

#include "library/LinkImportance.h"
#include "library/SavedLink.h"

#include <QList>

// Proposes an importance label for a link, from the link itself and from the labels the user
// gave similar links, always with a sentence that says why.
namespace LinkLearning {

// The link's own label; else important for a favourite or a link with a note; else the label
// that at least 80 % of at least three labelled links of the same website or with a shared
// tag carry; else no label.
ImportanceSuggestion suggest(const SavedLink& link, const QList<SavedLink>& examples);

} // namespace LinkLearning
