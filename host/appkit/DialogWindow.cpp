#include "DialogWindow.h"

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
