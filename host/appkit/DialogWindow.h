#pragma once

#include <QDialog>
#include <functional>

// The window of dialog controllers: a QDialog that tells its controller before it hides,
// whichever way it closes (done, accept, reject, the close button, Escape), so that an
// edit in progress can be committed while the window still shows it.
//
// Return presses only a push button marked `default` (in the form or in code). Qt would
// otherwise make the first button of the dialog the default when it shows, so that Return
// in any field pressed, say, "Delete".
class DialogWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DialogWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Called with the code the dialog closes with, before it hides; not re-entered.
    void setAboutToClose(std::function<void(int code)> handler) { m_aboutToClose = std::move(handler); }

    void done(int code) override;
    void setVisible(bool visible) override;

private:
    std::function<void(int)> m_aboutToClose;
    bool m_inAboutToClose = false;
};
