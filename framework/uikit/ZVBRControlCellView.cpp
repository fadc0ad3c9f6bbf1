/*
 * Hosts one control in a cell widget with a two-pixel horizontal inset; setting a new control
 * deletes the previous one.
 */
#include "ZVBRControlCellView.h"

#include <QHBoxLayout>

ZVBRControlCellView::ZVBRControlCellView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
}

void ZVBRControlCellView::setControl(QWidget *control)
{
    if (control == m_control)
        return;
    delete m_control;
    m_control = control;
    if (control)
        layout()->addWidget(control);
}
