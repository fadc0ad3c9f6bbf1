#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class DLDocument;

// Owns one top-level window of the host and links the window back to it, so that whoever
// sees a window (the became-main notification) can find its controller and ask its class.
class MCWindowController : public QObject
{
    Q_OBJECT
public:
    explicit MCWindowController(QObject *parent = nullptr);
    ~MCWindowController() override; // the window goes with its controller

    QWidget *window() const { return m_window; }
    DLDocument *document() const { return m_document; }
    void setDocument(DLDocument *document) { m_document = document; }

    // Shows the window, brings it to the front and makes it active.
    void showWindow();
    // Hides the window (it stays with the controller); windowWillClose is emitted first.
    void close();
    bool isWindowVisible() const;

    // The controller of a host window; nullptr for other windows.
    static MCWindowController *windowControllerForWindow(const QWidget *window);

signals:
    // The window is closing, by close() or by its close button.
    void windowWillClose();

protected:
    // Takes the window (a top-level QWidget without parent).
    void setWindow(QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    DLDocument *m_document = nullptr;
    bool m_closing = false;
};
