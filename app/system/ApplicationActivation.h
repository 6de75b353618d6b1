#pragma once

// Brings the application to the front, ignoring other applications: raises and activates the
// active window, or else the first visible top-level window.
void activateApplication();
