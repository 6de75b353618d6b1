#pragma once

#include <QtGlobal>

class QAbstractScrollArea;

// Gives a scroll area a thin vertical scroll bar in the theme's colours: no arrows, a rounded
// muted handle at `handleOpacity`, at `hoverOpacity` under the pointer, restyled whenever the
// window's appearance changes.
// The defaults are the library window's.
void useThinScrollBar(QAbstractScrollArea* area, qreal handleOpacity = 0.35, qreal hoverOpacity = 0.6);
