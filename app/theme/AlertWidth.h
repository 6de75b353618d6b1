#pragma once

class QMessageBox;

// The width of an alert's message. Left to itself, QMessageBox lays a message that wraps out
// at its narrowest: an alert with a short title opens about 200 pixels wide and one sentence
// breaks into four or five lines of a few words. The views' alerts give their message this
// width instead, so that a sentence or two reads in at most three lines.
namespace AlertWidth {

// The message's width in logical pixels on a screen wide enough for it.
constexpr int messagePixels = 400;

// Lays the alert's message (its informative text) out `messagePixels` wide, or half as wide as
// the screen when that is less. Call it once the message is set; a message set later keeps
// the width.
void apply(QMessageBox* alert);

} // namespace AlertWidth
