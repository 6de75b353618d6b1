#pragma once

#include <QList>
#include <QStringView>

// Splitting a text into its user-perceived characters (extended grapheme clusters), for the
// rules that walk, compare or edit words character by character.
namespace Graphemes {

// The clusters of the text, in order, as views into it.
QList<QStringView> split(QStringView text);

} // namespace Graphemes
