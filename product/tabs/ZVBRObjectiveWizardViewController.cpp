/*
 * Runs a fixed list of page controllers inside one dialog. viewDidLoad moves every page's view
 * into a stacked widget, the four buttons drive setCurrentPageIndex, and each move works out the
 * buttons again from the new index. Finish and Cancel end the run by closing the dialog through a
 * weak reference, so they do nothing once the dialog is gone.
 */
#include "ZVBRObjectiveWizardViewController.h"

#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"

#include <QPushButton>
#include <QStackedWidget>

ZVBRObjectiveWizardViewController::ZVBRObjectiveWizardViewController(
    QList<std::shared_ptr<ViewController>> pages, std::weak_ptr<ZVBRDialogController> dialogController)
    : m_pages(std::move(pages))
    , m_dialogController(std::move(dialogController))
{
    zvbrInitFromNIB(*this);
}

ZVBRObjectiveWizardViewController::~ZVBRObjectiveWizardViewController()
{
    // The pages' views belong to their controllers: hand them back before the stack goes.
    for (const auto &page : m_pages) {
        if (QWidget *view = page ? page->viewIfLoaded() : nullptr)
            view->setParent(nullptr);
    }
}

void ZVBRObjectiveWizardViewController::viewDidLoad()
{
    m_stack = outlet<QStackedWidget>(QStringLiteral("pageStack"));
    m_backButton = outlet<QPushButton>(QStringLiteral("backButton"));
    m_nextButton = outlet<QPushButton>(QStringLiteral("nextButton"));
    m_finishButton = outlet<QPushButton>(QStringLiteral("finishButton"));
    m_cancelButton = outlet<QPushButton>(QStringLiteral("cancelButton"));
    // Widgets that the loaded layout placed in the stack are taken out first, so stack index i is
    // exactly m_pages[i].
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    // Each page's view is loaded here and moved into the stack; the destructor takes the views
    // back out.
    for (const auto &page : m_pages)
        m_stack->addWidget(page->view());
    connect(m_backButton, &QPushButton::clicked, this, [this] { backAction(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { nextAction(); });
    connect(m_finishButton, &QPushButton::clicked, this, [this] { finishAction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelAction(); });
    setCurrentPageIndex(0);
}

int ZVBRObjectiveWizardViewController::currentPageIndex() const
{
    // Before the view loads there is no stack, so 0 is reported.
    return m_stack ? m_stack->currentIndex() : 0;
}

void ZVBRObjectiveWizardViewController::setCurrentPageIndex(int index)
{
    loadViewIfNeeded();
    // An index outside the pages is ignored, but the buttons are still updated. With three pages,
    // Next on page 2 asks for 3 and stays on 2.
    if (index >= 0 && index < m_stack->count())
        m_stack->setCurrentIndex(index);
    updateButtons();
}

void ZVBRObjectiveWizardViewController::updateButtons()
{
    const int index = currentPageIndex();
    // This is also true with no pages: an empty stack reports -1, and the size minus one is -1
    // too.
    const bool last = index >= m_pages.size() - 1;
    m_backButton->setEnabled(index > 0);
    m_nextButton->setVisible(!last);
    m_finishButton->setVisible(last);
    (last ? m_finishButton : m_nextButton)->setDefault(true);
}

void ZVBRObjectiveWizardViewController::nextAction()
{
    setCurrentPageIndex(currentPageIndex() + 1);
}

void ZVBRObjectiveWizardViewController::backAction()
{
    setCurrentPageIndex(currentPageIndex() - 1);
}

void ZVBRObjectiveWizardViewController::finishAction()
{
    // Finish is refused before the last page, whatever route called it.
    if (currentPageIndex() < m_pages.size() - 1)
        return;
    if (auto dialog = m_dialogController.lock())
        dialog->closeWithResult(FinishedResult);
}

void ZVBRObjectiveWizardViewController::cancelAction()
{
    if (auto dialog = m_dialogController.lock())
        dialog->closeWithResult(0);
}
