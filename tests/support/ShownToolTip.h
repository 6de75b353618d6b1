#pragma once

// The text a tooltip shows. Qt shows a tooltip as rich text only when it looks like markup
// (Qt::mightBeRichText); otherwise every character shows as written, entities included.

#include <QString>
#include <QTextDocument>

inline QString shownToolTip(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}
