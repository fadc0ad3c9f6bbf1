#pragma once

#include "ViewController.h"

#include <QLabel>
#include <QPointer>
#include <memory>

// Fills a pane that has nothing else to show with a bold subject line and a message below
// it (form "ZVKFMessageViewController").
class ZVBRMessageViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRMessageViewController();

    static std::shared_ptr<ZVBRMessageViewController> messageViewControllerWithMessage(
        const QString &message, const QString &subject = QString());
    // Subject the error's description, message its recovery suggestion ("" when none).
    static std::shared_ptr<ZVBRMessageViewController> messageViewControllerWithError(
        const QString &description, const QString &recoverySuggestion);

    QString subject() const { return m_subject; }
    // Stored and shown at once when the view is loaded (else when it loads).
    void setSubject(const QString &subject);
    QString message() const { return m_message; }
    void setMessage(const QString &message);

    QLabel *subjectLabel() const { return m_subjectLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }

protected:
    void viewDidLoad() override;

private:
    QString m_subject;
    QString m_message;
    QPointer<QLabel> m_subjectLabel;
    QPointer<QLabel> m_messageLabel;
};
