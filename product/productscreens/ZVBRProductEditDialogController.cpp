/*
 * Builds the product editor window and decides which tabs it shows. The constructor makes one
 * controller for each kind-dependent tab up front, all sharing the product. windowDidLoad empties
 * the tab widget from the form, adds General, lets updateActiveTabViewItems add the tabs the
 * product's kind calls for, then appends the extra-fields and accounting tabs when their views
 * carry an identifier. Each tab page is a scroll area wrapping a controller's view, and a
 * controller's tab is found again by walking up from its view to that area. The tab text equals
 * the identifier the lookup methods use.
 */
#include "ZVBRProductEditDialogController.h"

#include "ViewController+ZVBR.h"
#include "Window+ZVBR.h"
#include "ZVBRProductEditAccountingViewController.h"
#include "ZVBRProductEditBuyingViewController.h"
#include "ZVBRProductEditComponentsViewController.h"
#include "ZVBRProductEditExtraFieldsViewController.h"
#include "ZVBRProductEditGeneralViewController.h"
#include "ZVBRProductEditSellingViewController.h"
#include "ZVBRProductEditStockAvailabilityViewController.h"
#include "ZVBRProductEditStockViewController.h"
#include "ZVBRProductService.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

namespace {

// A tab's title and identifier are both the "identifier" of its controller's root view.
QString identifierOf(const std::shared_ptr<ViewController> &controller)
{
    return controller ? controller->view()->property("identifier").toString() : QString();
}

// The scroll area a tab shows the controller's view in, nullptr before the tab is first shown.
// A tab taller than the window (Buying with its breakpoints and supplier) scrolls instead of
// squeezing its form.
QScrollArea *tabPageOf(const std::shared_ptr<ViewController> &controller)
{
    QWidget *view = controller->view();
    // The walk goes up from the view because the scroll area's viewport sits between the two. The
    // area must hold this exact view as its widget.
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() == view)
            return area;
    }
    return nullptr;
}

QScrollArea *makeTabPage(const std::shared_ptr<ViewController> &controller)
{
    // Reusing an existing area keeps one page per controller when a removed tab is inserted again.
    if (QScrollArea *area = tabPageOf(controller))
        return area;
    auto *area = new QScrollArea;
    area->setObjectName(controller->className() + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The widget is resizable, so a short form still fills the page while a tall one scrolls.
    area->setWidgetResizable(true);
    area->setWidget(controller->view());
    return area;
}

} // namespace

ZVBRProductEditDialogController::ZVBRProductEditDialogController(std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{
    // General also receives the dialog; the other controllers receive only the product.
    m_general = zvbrViewControllerFromNIB<ZVBRProductEditGeneralViewController>(m_product, this);
    m_buying = zvbrViewControllerFromNIB<ZVBRProductEditBuyingViewController>(m_product);
    m_components = zvbrViewControllerFromNIB<ZVBRProductEditComponentsViewController>(m_product);
    m_selling = zvbrViewControllerFromNIB<ZVBRProductEditSellingViewController>(m_product);
    m_inventory = zvbrViewControllerFromNIB<ZVBRProductEditStockViewController>(m_product);
    m_stockAvailability = zvbrViewControllerFromNIB<ZVBRProductEditStockAvailabilityViewController>(m_product);
}

ZVBRProductEditDialogController::~ZVBRProductEditDialogController() = default;

std::shared_ptr<ZVBRProductEditDialogController>
ZVBRProductEditDialogController::initWithProduct(std::shared_ptr<ZVBRProductService> product)
{
    return std::make_shared<ZVBRProductEditDialogController>(std::move(product));
}

QTabWidget *ZVBRProductEditDialogController::tabView()
{
    window();
    return m_tabView;
}

void ZVBRProductEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    QWidget *window = windowIfLoaded();
    const QString name = m_product ? m_product->name() : QString();
    // A missing product or a null name gives an empty title.
    window->setWindowTitle(name.isNull() ? QStringLiteral("") : name);
    m_tabView = optionalOutlet<QTabWidget>(QStringLiteral("tabView"));
    if (!m_tabView)
        return;
    // The form's pages are deleted, not just removed, because removeTab leaves the page widget
    // alive.
    while (m_tabView->count() > 0) {
        QWidget *placeholder = m_tabView->widget(0);
        m_tabView->removeTab(0);
        delete placeholder;
    }
    insertTab(m_general, 0);
    // The kind-dependent tabs go in before the extras, so the extras end up last.
    updateActiveTabViewItems();
    const QList<std::shared_ptr<ViewController>> extras{
        zvbrViewControllerFromNIB<ZVBRProductEditExtraFieldsViewController>(m_product),
        zvbrViewControllerFromNIB<ZVBRProductEditAccountingViewController>(m_product)};
    for (const auto &controller : extras) {
        // A controller whose view has no identifier gets no tab and is not kept.
        if (identifierOf(controller).isEmpty())
            continue;
        m_additional.append(controller);
        insertTab(controller, m_tabView->count());
    }
    m_tabView->setCurrentIndex(0);
    // The editor floats above the host's windows while the user works in both.
    zvbrSetStayOnTop(window, true);
}

int ZVBRProductEditDialogController::indexOfTab(const std::shared_ptr<ViewController> &controller)
{
    QScrollArea *page = controller ? tabPageOf(controller) : nullptr;
    return m_tabView && page ? m_tabView->indexOf(page) : -1;
}

void ZVBRProductEditDialogController::insertTab(const std::shared_ptr<ViewController> &controller, int index)
{
    // Inserting a controller that is already shown does nothing, so updateActiveTabViewItems can
    // run repeatedly.
    if (!m_tabView || indexOfTab(controller) >= 0)
        return;
    m_tabView->insertTab(index, makeTabPage(controller), identifierOf(controller));
}

void ZVBRProductEditDialogController::removeTab(const std::shared_ptr<ViewController> &controller)
{
    const int index = indexOfTab(controller);
    // removeTab leaves the scroll area and its view in place for a later insertTab.
    if (index >= 0)
        m_tabView->removeTab(index);
}

void ZVBRProductEditDialogController::updateActiveTabViewItems()
{
    if (!m_tabView || !m_product)
        return;
    const bool built = m_product->isBuiltProduct();
    const bool bought = m_product->isBought(); // never for a package
    const bool sold = m_product->isSold();
    const bool inventoried = m_product->isInventoried();

    // Worked order for a product that is bought, sold and inventoried: General 0, Buying 1,
    // Selling 2, Stock 3, availability 4. A built product takes Components at 1 in Buying's place.
    if (built) {
        insertTab(m_components, 1);
        removeTab(m_buying);
    } else if (bought) {
        removeTab(m_components);
        insertTab(m_buying, 1);
    } else {
        removeTab(m_components);
        removeTab(m_buying);
    }

    if (!sold)
        removeTab(m_selling);
    else
        insertTab(m_selling, (bought || built) ? 2 : 1);

    if (inventoried) {
        // The index counts General plus whichever of Buying or Components and Selling are present.
        insertTab(m_inventory, 1 + ((bought || built) ? 1 : 0) + (sold ? 1 : 0));
        // Availability always follows the stock tab, using the index the stock tab actually has,
        // even if it was already shown.
        insertTab(m_stockAvailability, indexOfTab(m_inventory) + 1);
    } else {
        removeTab(m_inventory);
        removeTab(m_stockAvailability);
    }
}

void ZVBRProductEditDialogController::showTabViewWithIdentifier(const QString &identifier)
{
    // tabView() loads the window first, so this works even before the window has been shown.
    if (!tabView() || identifier.isEmpty())
        return;
    for (int index = 0; index < m_tabView->count(); ++index) {
        // Tabs are matched on their text, which insertTab set to the controller's identifier.
        if (m_tabView->tabText(index) == identifier) {
            m_tabView->setCurrentIndex(index);
            return;
        }
    }
}

QStringList ZVBRProductEditDialogController::tabIdentifiers()
{
    QStringList identifiers;
    if (tabView()) {
        for (int index = 0; index < m_tabView->count(); ++index)
            identifiers.append(m_tabView->tabText(index));
    }
    return identifiers;
}

QString ZVBRProductEditDialogController::selectedTabIdentifier()
{
    return tabView() && m_tabView->currentIndex() >= 0 ? m_tabView->tabText(m_tabView->currentIndex()) : QString();
}
