#pragma once

#include <QString>

class QWidget;
class ThemedLabel;

// The two-line heading of sheets and the settings screen: the title at 25 px semibold
// (tracking −0.6) in the surrounding text colour, 9 px above the 12 px muted subtitle.
// Width, padding and placement are the caller's.
QWidget* sheetHeading(const QString& title, const QString& subtitle);

// The small caption above a field or section: the text as given (callers pass capitals),
// 9 px semibold, tracking 1.3, muted.
ThemedLabel* fieldLabel(const QString& text);
