#include "AlertWidth.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace AlertWidth {

void apply(QMessageBox* alert)
{
    // The message box made this label for the informative text; it keeps it while the text
    // changes, and its layout respects the label's minimum width.
    auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!message)
        return;
    int width = messagePixels;
    if (const QScreen* screen = alert->screen())
        width = qMin(width, screen->availableGeometry().width() / 2);
    message->setMinimumWidth(width);
}

} // namespace AlertWidth
