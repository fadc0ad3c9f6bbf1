#pragma once

#include "ZVBRContainerView.h"
#include "ZVBRDialogController.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <memory>

class ViewController;

// A page of the multi-page dialog that keeps its edits until asked: the dialog calls
// saveChanges when the right button is pressed on it (moving on or finishing), never when
// going back. Pages that write through as they are edited need not be one. A page whose save
// the database refuses tells the user and answers false: the dialog then stays on it, so what
// was typed is neither lost nor taken for saved.
class ZVBRBidrellDialogPage
{
public:
    virtual ~ZVBRBidrellDialogPage() = default;
    [[nodiscard]] virtual bool saveChanges() = 0;
};

// The window documents are edited in, and any other short sequence of pages: one page at a
// time with a left button (Close on the first page, Back after it; hidden with one page) and
// a right button (Continue, or Done on the last page). Done closes with result 1, Close (or
// the window's close control) with 0.
class ZVBRBidrellDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    using Pages = QList<std::shared_ptr<ViewController>>;

    // No pages yet: fill them with setContentViewController, or with setContentViewControllers
    // and setCurrentViewIndex before the window loads.
    ZVBRBidrellDialogController();
    explicit ZVBRBidrellDialogController(Pages contentViewControllers);
    explicit ZVBRBidrellDialogController(std::shared_ptr<ViewController> contentViewController);

    const Pages &contentViewControllers() const { return m_contentViewControllers; }
    // Plain setters: they store without refreshing (loading the window refreshes).
    void setContentViewControllers(Pages pages) { m_contentViewControllers = std::move(pages); }
    int currentViewIndex() const { return m_currentViewIndex; }
    void setCurrentViewIndex(int index) { m_currentViewIndex = index; }
    // The page shown, nullptr when there is none.
    std::shared_ptr<ViewController> currentViewController() const;

    // Ends the page sequence: the controller becomes the only page, shown at once. This is how
    // an editor page swaps itself for an editor of another document in the same dialog.
    void setContentViewController(std::shared_ptr<ViewController> controller) override;

    ZVBRContainerView *mainView() const { return m_mainView; }
    QPushButton *successButton() const { return m_successButton; }
    QPushButton *backButton() const { return m_backButton; }

    void refreshViews();

public slots:
    void successButtonAction();
    void backButtonAction();

protected:
    void windowDidLoad() override;

private:
    Pages m_contentViewControllers;
    int m_currentViewIndex = 0;
    QPointer<ZVBRContainerView> m_mainView;
    QPointer<QPushButton> m_successButton;
    QPointer<QPushButton> m_backButton;
};
