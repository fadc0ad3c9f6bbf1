#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

// Keeps a top-level window whole on its screen: no larger than the screen's available area
// (frame included, but never below the window's minimum size) and moved so that its frame
// lies inside that area (a window not shown yet is only sized). A window saved on a larger
// screen, or one whose content asks for more room than a laptop has, would otherwise open
// with its buttons out of reach.
void fitWindowToScreen(QWidget *window);

// The frame the desktop puts around the window: its own once the desktop has framed it;
// before that (the frame comes only after the window shows), room for a usual title bar
// and borders, so that a window sized before it shows still fits with its frame.
QMargins windowFrameMargins(const QWidget *window);
// What windowFrameMargins assumes before the desktop has framed a decorated window.
QMargins assumedWindowFrame();

// Gives a window the size it first opens at: `size`, but no more than the screen's
// available area holds with the frame around it.
void setInitialWindowSize(QWidget *window, QSize size);

// Fits the window again once the desktop has framed it (the frame comes after it shows).
void refitWhenFramed(QWidget *window);

// Shows the window inside its screen's available area, fitted before and after it shows,
// and again when the desktop frames it, then raises and activates it. The keyboard closes
// it as the desktop's windows close (closeFromKeyboard).
void showWindowOnScreen(QWidget *window);
