#pragma once

class QWidget;

// Keeps a top-level window whole on its screen: no larger than the screen's available area
// (frame included, but never below the window's minimum size) and moved so that its frame
// lies inside that area. A window saved on a larger screen, or one whose content asks for
// more room than a laptop has, would otherwise open with its buttons out of reach.
void fitWindowToScreen(QWidget *window);
