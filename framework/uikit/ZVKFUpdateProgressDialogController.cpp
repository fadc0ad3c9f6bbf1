/*
 * The controller of the self-update's progress window. windowDidLoad binds the form's three
 * outlets and sets the starting state: the window floats above others and takes the product name
 * as its title, the bar is busy and the Close button is hidden and wired to cancel. Every later
 * call reaches the widgets through the accessors at the end. showFailure ends the progress for
 * good: it marks the failure and swaps the bar for Close.
 */
#include "ZVKFUpdateProgressDialogController.h"

#include "ZVBRHelper.h"
#include "ZVBRPluginBundle.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

ZVKFUpdateProgressDialogController::ZVKFUpdateProgressDialogController(const Bundle *bundle)
    : ZVBRDialogController(QString::fromLatin1(NibName), bundle)
{ }

ZVKFUpdateProgressDialogController::~ZVKFUpdateProgressDialogController() = default;

void ZVKFUpdateProgressDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    m_messageTextField = outlet<QLabel>(QStringLiteral("messageTextField"));
    m_closeButton = outlet<QPushButton>(QStringLiteral("closeButton"));

    QWidget *window = windowIfLoaded();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setWindowTitle(zvbrProductName());
    // Busy until the first percentage arrives.
    m_progressIndicator->setRange(0, 0);
    m_closeButton->setText(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Sheet.Close")));
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, &ZVBRDialogController::cancel);
}

void ZVKFUpdateProgressDialogController::setMessage(const QString &message)
{
    messageTextField()->setText(message);
}

QString ZVKFUpdateProgressDialogController::message()
{
    return messageTextField()->text();
}

void ZVKFUpdateProgressDialogController::setProgressPercentage(double percentage)
{
    QProgressBar *bar = progressIndicator();
    bar->setRange(0, 100);
    // A value out of range is pinned to an end, and a fraction is cut off: 120.4 shows as 100, -5
    // as 0 and 42.7 as 42.
    bar->setValue(int(std::clamp(percentage, 0.0, 100.0)));
}

void ZVKFUpdateProgressDialogController::showFailure(const QString &message)
{
    m_failed = true;
    setMessage(message);
    // Nothing is in progress any more: the bar gives way to the button that ends it all.
    progressIndicator()->hide();
    closeButton()->show();
    closeButton()->setDefault(true);
    closeButton()->setFocus();
    // The message may take more lines than the progress did.
    windowIfLoaded()->adjustSize();
}

QProgressBar *ZVKFUpdateProgressDialogController::progressIndicator()
{
    // Its result is unused; the window is asked for first so that windowDidLoad has bound the
    // outlet before it is returned.
    window();
    return m_progressIndicator;
}

QLabel *ZVKFUpdateProgressDialogController::messageTextField()
{
    window();
    return m_messageTextField;
}

QPushButton *ZVKFUpdateProgressDialogController::closeButton()
{
    window();
    return m_closeButton;
}
