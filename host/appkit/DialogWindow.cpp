#include "DialogWindow.h"

#include "WindowPlacement.h"

#include <QPushButton>
#include <QTimer>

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
            // A form's default button was marked before the form came into this window:
            // marked again here, the dialog knows it as its default, and as no button
            // takes the default by getting focus, Tab passing over it keeps it default.
            const bool isDefault = button->isDefault();
            button->setAutoDefault(false);
            if (isDefault) {
                button->setDefault(false);
                button->setDefault(true);
            }
        }
    }
    if (visible && !isVisible() && testAttribute(Qt::WA_Resized))
        fitWindowToScreen(this); // the size it opens at leaves room for its frame
    QDialog::setVisible(visible);
    if (visible) {
        refitWhenFramed(this);
        fitWindowToScreen(this);
        // Content laid out after showing may grow the window: fit it again once that is done.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                fitWindowToScreen(this);
        });
    }
}
