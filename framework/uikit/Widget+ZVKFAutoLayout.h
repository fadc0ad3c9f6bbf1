#pragma once

#include "ZVBRLayoutConstraints.h"

#include <QList>

class QWidget;

// Alignment constraints added to the receiving view's constraints (ZVBRLayoutConstraints):
// the first view's attribute equals the other's; in the list form every view after the
// first is aligned with the first. Null views are ignored.
void zvbrAlignView(QWidget *receiver, QWidget *view, QWidget *withView,
                   ZVBRLayoutAttribute attribute);
void zvbrAlignViews(QWidget *receiver, const QList<QWidget *> &views,
                    ZVBRLayoutAttribute attribute);
