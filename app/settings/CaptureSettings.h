#pragma once

#include "capture/CaptureNotice.h"

#include <QString>

class AppModel;
class QWidget;

// The Capture tab's own sections: clipboard offers, tag suggestions, closing the source tab
// after a save, and the privacy note with the way to the Automation settings. The switches
// mirror the model's settings both ways; the model stores each change at once.
namespace CaptureSettings {

// "https://example.com/clipboard-preview", on the domain reserved for examples.
QString sampleClipboardAddress();
// The offer "Preview clipboard offer" raises: the form of a real copied-link offer.
CaptureNotice sampleClipboardOffer();

QWidget* clipboardCard(AppModel& model);
QWidget* autoTaggingCard(AppModel& model);
QWidget* afterSavingCard(AppModel& model);
// Not a card: it stands on the screen's background below the last card.
QWidget* browsersAndPrivacy(AppModel& model);

} // namespace CaptureSettings
