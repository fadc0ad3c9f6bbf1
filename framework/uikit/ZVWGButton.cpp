/*
 * Each enter and leave swaps the icon with the alternate, so after a leave both hold what they
 * held before the enter.
 */
#include "ZVWGButton.h"

ZVWGButton::ZVWGButton(QWidget *parent)
    : QPushButton(parent)
{}

void ZVWGButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    m_primaryImage = icon();
    m_secondaryImage = m_alternateIcon;
    setIcon(m_secondaryImage);
    m_alternateIcon = m_primaryImage;
}

void ZVWGButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_primaryImage = m_alternateIcon;
    m_secondaryImage = icon();
    setIcon(m_primaryImage);
    m_alternateIcon = m_secondaryImage;
}
