#pragma once

class QWidget;

// Small helpers on any widget; a null widget is ignored.
void zvbrHideView(QWidget *view);
void zvbrUnhideView(QWidget *view);
// Hides a view of a stack (a widget laid out in a box layout) or shows it again; a hidden
// view takes no room.
void zvbrSetSubView(QWidget *view, bool hidden);
