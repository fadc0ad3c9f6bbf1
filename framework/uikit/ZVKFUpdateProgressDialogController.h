#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The small window the self-update shows while it downloads and installs: one line of what
// it is doing and a progress bar, busy until a percentage is given. It floats above the
// host's windows. After a failure it shows what went wrong and a Close button.
class ZVKFUpdateProgressDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *NibName = "ZVKFUpdateProgressDialogController";

    // The window form "ZVKFUpdateProgressDialogController" in the bundle (the plug-in's when
    // null).
    explicit ZVKFUpdateProgressDialogController(const Bundle *bundle = nullptr);
    ~ZVKFUpdateProgressDialogController() override;

    void setMessage(const QString &message);
    QString message();
    // 0 to 100; makes the bar determinate.
    void setProgressPercentage(double percentage);
    // The message, the bar stopped and the Close button shown.
    void showFailure(const QString &message);
    bool hasFailed() const { return m_failed; }

    QProgressBar *progressIndicator();
    QLabel *messageTextField();
    QPushButton *closeButton();

protected:
    void windowDidLoad() override;

private:
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QLabel> m_messageTextField;
    QPointer<QPushButton> m_closeButton;
    bool m_failed = false;
};
