#pragma once

class QWidget;

// Shows a pop-up widget (made with Qt::Popup) next to a view: below, above, to the left or
// to the right of the view's rectangle, centred along that side. Null widgets are ignored.
void zvbrShowBeneathView(QWidget *popover, const QWidget *view);
void zvbrShowAboveView(QWidget *popover, const QWidget *view);
void zvbrShowLeftToView(QWidget *popover, const QWidget *view);
void zvbrShowRightToView(QWidget *popover, const QWidget *view);
