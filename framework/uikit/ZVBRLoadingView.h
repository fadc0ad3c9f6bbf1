#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

// A view with a busy indicator in its middle, running from the moment it is made.
class ZVBRLoadingView : public QWidget
{
    Q_OBJECT
public:
    explicit ZVBRLoadingView(QWidget *parent = nullptr);

    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    // Replaces (and deletes) the indicator; the new one is centred and set busy.
    void setProgressIndicator(QProgressBar *indicator);

private:
    QPointer<QProgressBar> m_progressIndicator;
};
