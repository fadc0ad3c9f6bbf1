#include "DialogWindow.h"

#include "WindowPlacement.h"

#include <QPushButton>

DialogWindow::DialogWindow(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{}

void DialogWindow::done(int code)
{
    if (m_aboutToClose && !m_inAboutToClose) {
        m_inAboutToClose = true;
        m_aboutToClose(code);
        m_inAboutToClose = false;
    }
    QDialog::done(code);
}

void DialogWindow::setVisible(bool visible)
{
    if (visible) {
        // Content may have been added since the last show: check every button each time.
        const auto buttons = findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (!button->isDefault())
                button->setAutoDefault(false);
        }
    }
    QDialog::setVisible(visible);
    if (visible)
        fitWindowToScreen(this);
}
