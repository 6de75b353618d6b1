#pragma once

class QWidget;

// Marks a purely decorative widget (the brand mark, a site tile beside the site's name) so
// assistive technologies skip it: its accessible object reports no role and is invisible.
void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);
