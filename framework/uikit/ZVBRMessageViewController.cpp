/*
 * A view controller showing a subject and a message, loaded from a nib in the plugin bundle. The
 * setters store each text and push it to its label. viewDidLoad fetches the labels as outlets and
 * pushes the stored texts, so texts set before loading still appear. The error factory passes the
 * description as the subject and the recovery suggestion as the message.
 */
#include "ZVBRMessageViewController.h"

#include "TextField+ZVBR.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"

#include <QLabel>

ZVBRMessageViewController::ZVBRMessageViewController()
{
    zvbrRegisterInterfaceKitWidgets();
    setNibName(QStringLiteral("ZVKFMessageViewController"), zvbrPluginBundle());
}

std::shared_ptr<ZVBRMessageViewController> ZVBRMessageViewController::messageViewControllerWithMessage(
    const QString &message, const QString &subject)
{
    auto controller = std::make_shared<ZVBRMessageViewController>();
    controller->setMessage(message);
    controller->setSubject(subject);
    return controller;
}

std::shared_ptr<ZVBRMessageViewController> ZVBRMessageViewController::messageViewControllerWithError(
    const QString &description, const QString &recoverySuggestion)
{
    return messageViewControllerWithMessage(recoverySuggestion, description);
}

void ZVBRMessageViewController::setSubject(const QString &subject)
{
    m_subject = subject;
    // Before viewDidLoad the label pointer is empty; m_subject then holds the text until the view
    // loads.
    zvbrSetStringValue(m_subjectLabel.data(), subject);
}

void ZVBRMessageViewController::setMessage(const QString &message)
{
    m_message = message;
    zvbrSetStringValue(m_messageLabel.data(), message);
}

void ZVBRMessageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_subjectLabel = outlet<QLabel>(QStringLiteral("subjectLabel"));
    m_messageLabel = outlet<QLabel>(QStringLiteral("messageLabel"));
    // Shows texts set before the view loaded.
    zvbrSetStringValue(m_subjectLabel.data(), m_subject);
    zvbrSetStringValue(m_messageLabel.data(), m_message);
}
