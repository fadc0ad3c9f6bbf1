/*
 * The page list is fixed at construction and shared with whoever made it. The dialog is held only
 * weakly and can be given after construction through setDialogController, for a dialog made after
 * its content. The navigation actions are public, so code can step the pages the same way a click
 * would.
 */
#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class QPushButton;
class QStackedWidget;
class ZVBRDialogController;

// Pages shown one after the other in a dialog, with Back, Next, Finish and Cancel. Finishing
// on the last page closes the dialog with result 1; Cancel closes it with 0.
class ZVBRObjectiveWizardViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr qint64 FinishedResult = 1;

    ZVBRObjectiveWizardViewController(QList<std::shared_ptr<ViewController>> pages,
                                      std::weak_ptr<ZVBRDialogController> dialogController);
    ~ZVBRObjectiveWizardViewController() override;

    void setDialogController(std::weak_ptr<ZVBRDialogController> dialogController)
    {
        m_dialogController = std::move(dialogController);
    }
    int currentPageIndex() const;
    void setCurrentPageIndex(int index);
    const QList<std::shared_ptr<ViewController>> &pages() const { return m_pages; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QPushButton *finishButton() const { return m_finishButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void nextAction();
    void backAction();
    void finishAction();
    void cancelAction();

protected:
    void viewDidLoad() override;

private:
    void updateButtons();

    QList<std::shared_ptr<ViewController>> m_pages;
    // Weak, so the wizard does not keep its dialog alive; once the dialog has expired, Finish and
    // Cancel do nothing.
    std::weak_ptr<ZVBRDialogController> m_dialogController;
    // These pointers are set from the layout in viewDidLoad and are null until then.
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_finishButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
