#pragma once

class QWidget;

// Whether the window stays above the others.
bool zvbrStayOnTop(const QWidget *window);
// Puts the window above the others (or back to normal); a shown window stays shown.
void zvbrSetStayOnTop(QWidget *window, bool stayOnTop);

// Places a small view (a button, a toggle) at the right end of the window's top edge, 2
// pixels below the top and 8 in from the right, above the content and kept there as the
// window resizes. With the desktop's own window decorations nothing can sit in the title
// bar itself, so the view sits at the top-right corner of the content instead.
void zvbrAddViewToRightEdgeOfTitleBar(QWidget *window, QWidget *view);
