#pragma once

class QWidget;

// A clear window whose content draws a rounded card: where the window system does not blend
// translucent windows, the window's shape is cut to the card so its corners do not show black.
// Call it whenever the window's size changes.
void fitRoundedWindowShape(QWidget* window, double radius);
