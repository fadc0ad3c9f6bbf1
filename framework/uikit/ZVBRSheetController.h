#pragma once

#include "MCWindowController.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QPushButton;
class ViewController;

// Shows any view as a sheet with a row of push buttons along its bottom edge (the first
// added stands rightmost) and hands the tag of the pressed button to a completion. It keeps
// itself alive while the sheet is up, so a caller may create it, run it and forget it.
//
// Keys: Return presses the button tagged 10 when there is one, else the first button;
// exactly one button is the default. Escape presses the button tagged 11.
class ZVBRSheetController : public MCWindowController,
                            public std::enable_shared_from_this<ZVBRSheetController>
{
    Q_OBJECT
public:
    using CompletionHandler = std::function<void(qint64 tag)>;

    static constexpr qint64 ReturnTag = 10;
    static constexpr qint64 EscapeTag = 11;

    ZVBRSheetController();
    ~ZVBRSheetController() override;

    static std::shared_ptr<ZVBRSheetController> sheetControllerWithMainView(QWidget *mainView);
    static std::shared_ptr<ZVBRSheetController>
    sheetControllerWithMainViewController(std::shared_ptr<ViewController> controller);

    QWidget *mainView() const { return m_mainView; }
    // The previous main view leaves the window (and is deleted unless a controller owns it).
    void setMainView(QWidget *view);
    std::shared_ptr<ViewController> mainViewController() const { return m_mainViewController; }
    void setMainViewController(std::shared_ptr<ViewController> controller);

    // Margins around the main view; the bottom one is the gap to the buttons. Used at the
    // first run. Default 20, 20, 20, 12.
    void setContentInsets(double left, double right, double top, double bottom);
    QMargins contentInsets() const { return m_insets; }
    // Pins the main view to its current size.
    bool useFixSizeForMainView() const { return m_useFixSizeForMainView; }
    void setUseFixSizeForMainView(bool fix) { m_useFixSizeForMainView = fix; }

    // A button pressing which calls the completion with its tag and ends the sheet.
    QPushButton *addButtonWithTitle(const QString &title, qint64 tag);
    // A button with its own action; it does not end the sheet (the action calls endSheet).
    QPushButton *addButtonWithTitle(const QString &title, qint64 tag, std::function<void()> action);
    QList<QPushButton *> buttons() const;
    // The button Return presses; nullptr without buttons.
    QPushButton *defaultButton() const;
    static qint64 tagOfButton(const QObject *button);

    // Window-modal on the parent (the host's active main window when null; a window of its
    // own when there is none either). Returns at once.
    void runSheetInWindow(QWidget *parentWindow, CompletionHandler completionHandler);
    void endSheet();
    bool isSheetRunning() const { return m_running; }
    QDialog *sheetWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *makeButton(const QString &title, qint64 tag);
    void onButtonPressed(QPushButton *sender);
    void buildLayout();
    void updateDefaultButton();

    QPointer<QWidget> m_mainView;
    std::shared_ptr<ViewController> m_mainViewController;
    QList<QPointer<QPushButton>> m_buttons;
    CompletionHandler m_completionHandler;
    QMargins m_insets {20, 20, 20, 12};
    bool m_useFixSizeForMainView = false;
    bool m_layoutInitialised = false;
    bool m_running = false;
    std::shared_ptr<ZVBRSheetController> m_selfReference;
};
