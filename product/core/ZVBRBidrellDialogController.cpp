/*
 * Runs a dialog as a sequence of pages shown one at a time in the container view. windowDidLoad
 * finds the container and the two buttons and wires them up. refreshViews shows the page at
 * m_currentViewIndex and relabels the buttons, and the two button actions move the index or close
 * the dialog. The right button first lets a ZVBRBidrellDialogPage save and stays put when it
 * refuses. Pages and index set before the window loads take effect at the first refresh.
 */
#include "ZVBRBidrellDialogController.h"

#include <QLayout>

#include "ViewController.h"
#include "ZVBRContainerView.h"

#include <QLayout>
#include <QPushButton>

ZVBRBidrellDialogController::ZVBRBidrellDialogController()
    : ZVBRDialogController(QStringLiteral("ZVBRBidrellDialogController"))
{ }

ZVBRBidrellDialogController::ZVBRBidrellDialogController(Pages contentViewControllers)
    : ZVBRDialogController(QStringLiteral("ZVBRBidrellDialogController"))
    , m_contentViewControllers(std::move(contentViewControllers))
{ }

ZVBRBidrellDialogController::ZVBRBidrellDialogController(
    std::shared_ptr<ViewController> contentViewController)
    : ZVBRBidrellDialogController(Pages {std::move(contentViewController)})
{ }

std::shared_ptr<ViewController> ZVBRBidrellDialogController::currentViewController() const
{
    // An index outside the list, as with no pages or an index set past the end, shows no page
    // instead of failing.
    if (m_currentViewIndex < 0 || m_currentViewIndex >= m_contentViewControllers.size())
        return nullptr;
    return m_contentViewControllers.at(m_currentViewIndex);
}

void ZVBRBidrellDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_mainView = outlet<ZVBRContainerView>(QStringLiteral("mainView"));
    m_successButton = outlet<QPushButton>(QStringLiteral("successButton"));
    m_backButton = outlet<QPushButton>(QStringLiteral("backButton"));
    connect(m_successButton, &QPushButton::clicked, this,
            &ZVBRBidrellDialogController::successButtonAction);
    connect(m_backButton, &QPushButton::clicked, this,
            &ZVBRBidrellDialogController::backButtonAction);
    refreshViews();
}

void ZVBRBidrellDialogController::setContentViewController(
    std::shared_ptr<ViewController> controller)
{
    m_contentViewControllers = Pages {std::move(controller)};
    // Resets to 0 so the single page is current even when the dialog had moved on. Before the
    // window loads, windowDidLoad shows it instead.
    m_currentViewIndex = 0;
    if (isWindowLoaded())
        refreshViews();
}

void ZVBRBidrellDialogController::refreshViews()
{
    if (!m_mainView)
        return;
    const auto page = currentViewController();
    m_mainView->setContentViewController(page, false, {});
    // The window's own buttons were made before the page: Tab goes through the page's fields
    // first, then to the buttons below them. setTabOrder leaves a widget that already follows
    // in the (circular) chain where it is, so each button is moved in two steps.
    if (QWidget *window = m_mainView->window(); window && m_backButton && m_successButton) {
        QWidget *first = nullptr;
        QWidget *last = nullptr;
        // Walks the window's circular focus chain once, stopping when it is back at the window, to
        // find the first and last tab-focusable widgets inside the container. With no field or
        // just one, nothing is reordered.
        for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
            if (m_mainView->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
                first = first ? first : w;
                last = w;
            }
        }
        if (first && first != last) {
            // Builds the chain last field → back button → success button, with each button
            // becoming the new last in turn.
            for (QWidget *button : {static_cast<QWidget *>(m_backButton), static_cast<QWidget *>(m_successButton)}) {
                QWidget::setTabOrder(first, button);
                QWidget::setTabOrder(last, button);
                last = button;
            }
        }
    }
    // The form's minimum is a floor: a page that needs more room raises it, so the window
    // cannot be made smaller than its page.
    if (QWidget *window = m_mainView->window(); window && window->layout()) {
        window->layout()->activate();
        // Only ever grows: a form minimum of 400×300 with a layout needing 500×250 becomes
        // 500×300.
        window->setMinimumSize(window->minimumSize().expandedTo(window->layout()->minimumSize()));
    }
    const auto count = m_contentViewControllers.size();
    m_backButton->setVisible(count > 1);
    m_backButton->setText(m_currentViewIndex > 0 ? tr("Back") : tr("Close"));
    // With three pages, index 0 gives Close and Continue and index 2 gives Back and Done. With one
    // page the left button is hidden and the right reads Done.
    m_successButton->setText(m_currentViewIndex == count - 1 ? tr("Done") : tr("Continue"));
}

void ZVBRBidrellDialogController::successButtonAction()
{
    // Prefers the page the container actually shows; the list entry is used only when there is no
    // container.
    const auto page = m_mainView ? m_mainView->contentViewController() : currentViewController();
    if (auto *saving = dynamic_cast<ZVBRBidrellDialogPage *>(page.get()); saving && !saving->saveChanges())
        return;
    // size() − 1 is −1 with no pages, so pressing the right button then closes with 1.
    if (m_currentViewIndex < m_contentViewControllers.size() - 1) {
        ++m_currentViewIndex;
        refreshViews();
    } else {
        closeWithResult(1);
    }
}

void ZVBRBidrellDialogController::backButtonAction()
{
    // On the first page (or a negative index) this button reads Close and ends the dialog with 0.
    if (m_currentViewIndex <= 0) {
        closeWithResult(0);
        return;
    }
    --m_currentViewIndex;
    refreshViews();
}
