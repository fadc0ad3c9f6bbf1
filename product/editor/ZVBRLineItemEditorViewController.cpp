/*
 * Hosts the line-item editor as a stack of container views, each holding one panel. stackPanels
 * chooses the panels by the document type, the user's right to view costs and whether the line has
 * a cost of goods. Panels write edits into the shared line and report through
 * respondToChangeInSubViewController, which refreshes the panels whose figures depend on the one
 * edited. When a document becomes locked while the editor is open, refusesEditSinceLocked queues a
 * rebuild of every panel after the current event. Edits are saved when the view disappears or
 * through the Save button.
 */
#include "ZVBRLineItemEditorViewController.h"

#include "DLRecordSaving.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWLineItem.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRContainerView.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditDetailsSubViewController.h"
#include "ZVBRLineItemEditorActivityDetailsSubViewController.h"
#include "ZVBRLineItemEditorAdditionalCostsSubViewController.h"
#include "ZVBRLineItemEditorCostOfGoodsSubViewController.h"
#include "ZVBRLineItemEditorDiscountSubViewController.h"
#include "ZVBRLineItemEditorMarkupSubViewController.h"
#include "ZVBRLineItemEditorQuantitySubViewController.h"
#include "ZVBRLineItemEditorSalesPriceSubViewController.h"
#include "ZVBRLineItemEditorStockControlSubViewController.h"
#include "ZVBRLineItemEditorTaxSubViewController.h"
#include "ZVBRLineItemEditorTotalsSubViewController.h"
#include "ZVBRLocalHelper.h"

#include <QApplication>
#include <QPushButton>

ZVBRLineItemEditorViewController::ZVBRLineItemEditorViewController(
    std::shared_ptr<ZVBRLineItem> lineItem)
    : m_lineItem(std::move(lineItem))
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Edit line item..."));
}

std::shared_ptr<ZVBRLineItemEditorViewController>
ZVBRLineItemEditorViewController::initWithLineItem(std::shared_ptr<ZVBRLineItem> lineItem)
{
    return std::make_shared<ZVBRLineItemEditorViewController>(std::move(lineItem));
}

ZVBRLineItemEditorViewController::~ZVBRLineItemEditorViewController()
{
    // The containers hand the panels' views back; the panels go with this editor.
    for (ZVBRContainerView *container : containerViews()) {
        if (container)
            container->setContentViewController(nullptr);
    }
}

// The order of this list sets the panels' order in the tab chain built by orderTabStops.
QList<ZVBRContainerView *> ZVBRLineItemEditorViewController::containerViews() const
{
    return {m_detailsContainerView.data(),       m_activityDetailsContainerView.data(),
            m_quantityContainerView.data(),      m_stockControlContainerView.data(),
            m_costOfGoodsContainerView.data(),   m_marginContainerView.data(),
            m_salesPriceContainerView.data(),    m_discountContainerView.data(),
            m_additionalCostsContainerView.data(), m_taxContainerView.data(),
            m_totalsContainerView.data()};
}

bool ZVBRLineItemEditorViewController::isDocumentLocked() const
{
    // No line, or a line without a document, counts as unlocked.
    auto document = m_lineItem ? m_lineItem->document() : nullptr;
    return document && document->isLocked();
}

void ZVBRLineItemEditorViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    const auto container
        = [this](const char *name) { return outlet<ZVBRContainerView>(QString::fromLatin1(name)); };
    m_detailsContainerView = container("detailsContainerView");
    m_quantityContainerView = container("quantityContainerView");
    m_stockControlContainerView = container("stockControlContainerView");
    m_costOfGoodsContainerView = container("costOfGoodsContainerView");
    m_marginContainerView = container("marginContainerView");
    m_salesPriceContainerView = container("salesPriceContainerView");
    m_discountContainerView = container("discountContainerView");
    m_additionalCostsContainerView = container("additionalCostsContainerView");
    m_taxContainerView = container("taxContainerView");
    m_activityDetailsContainerView = container("activityDetailsContainerView");
    m_totalsContainerView = container("totalsContainerView");
    m_saveButton = outlet<QPushButton>(QStringLiteral("saveButton"));

    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveButtonAction(); });
    // Panels are made only now, because stackPanels puts them into the containers and enables the
    // Save button looked up above.
    stackPanels();
}

bool ZVBRLineItemEditorViewController::refusesEditSinceLocked()
{
    auto document = m_lineItem ? m_lineItem->document() : nullptr;
    // While a rebuild is queued this returns true at once, refusing every edit without asking
    // zvbrRefuseEditSinceLocked again; with no document it returns false.
    if (!document || m_restackPending || !zvbrRefuseEditSinceLocked(*document, m_openedLocked))
        return m_restackPending;
    // The panels are made again after the edit that found the lock has ended.
    m_restackPending = true;
    QPointer<ZVBRLineItemEditorViewController> self(this);
    // Queued because the asking panel is still inside its own handler, and stackPanels releases
    // that panel.
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The editor may be destroyed before the queued call runs; the QPointer is null then.
            if (!self)
                return;
            // Panels let go meanwhile write nothing more.
            self->stackPanels();
            self->m_restackPending = false;
        },
        Qt::QueuedConnection);
    return true;
}

void ZVBRLineItemEditorViewController::stackPanels()
{
    // What the panels allow follows the lock as it is now.
    const bool locked = isDocumentLocked();
    m_saveButton->setEnabled(!locked);
    // Every old panel is released before the new ones are made, so each new panel reads the
    // current lock state when its view loads.
    for (auto *panel : {&m_details, &m_quantity, &m_stockControl, &m_costOfGoods, &m_markup, &m_salesPrice,
                        &m_discount, &m_additionalCosts, &m_tax, &m_activityDetails, &m_totals})
        panel->reset();

    m_activityDetails
        = ZVBRLineItemEditorActivityDetailsSubViewController::initForEditorViewController(this);
    m_details = ZVBRLineItemEditDetailsSubViewController::initForEditorViewController(this);
    m_quantity = ZVBRLineItemEditorQuantitySubViewController::initForEditorViewController(this);
    show(m_activityDetailsContainerView, m_activityDetails, -1);
    show(m_detailsContainerView, m_details, -1);
    show(m_quantityContainerView, m_quantity, -1);

    m_stockControl
        = ZVBRLineItemEditorStockControlSubViewController::initForEditorViewController(this);
    // A null panel means the line takes no part in stock control, and its container collapses;
    // height 0 sizes the container to the panel's own height.
    if (m_stockControl)
        show(m_stockControlContainerView, m_stockControl, 0);
    else
        hide(m_stockControlContainerView);

    const bool canViewCosts = ZVBRLocalHelper::currentUserCanViewCosts();
    if (canViewCosts) {
        m_costOfGoods
            = ZVBRLineItemEditorCostOfGoodsSubViewController::initForEditorViewController(this);
        show(m_costOfGoodsContainerView, m_costOfGoods, StandardPanelHeight);
    } else {
        hide(m_costOfGoodsContainerView);
    }

    const bool supplierOrder
        = m_lineItem && m_lineItem->documentTypeCode() == ZVBRDocument::SupplierOrder;
    bool showLowerPanels = true;
    if (!supplierOrder) {
        // A markup panel needs a positive cost to take a margin of; a line that gains a cost later
        // gets the panel in costOfGoodsChanged.
        if (canViewCosts && m_lineItem && m_lineItem->costOfGoods() > Decimal(0))
            m_markup = ZVBRLineItemEditorMarkupSubViewController::initForEditorViewController(this);
        if (m_markup)
            show(m_marginContainerView, m_markup, StandardPanelHeight);
        else
            hide(m_marginContainerView);
        m_salesPrice
            = ZVBRLineItemEditorSalesPriceSubViewController::initForEditorViewController(this);
        show(m_salesPriceContainerView, m_salesPrice, -1);
    } else {
        hide(m_marginContainerView);
        hide(m_salesPriceContainerView);
        // On a supplier order the discount, additional-costs, tax and totals panels appear only to
        // users who can view costs.
        showLowerPanels = canViewCosts;
    }
    if (showLowerPanels) {
        m_discount = ZVBRLineItemEditorDiscountSubViewController::initForEditorViewController(this);
        m_additionalCosts
            = ZVBRLineItemEditorAdditionalCostsSubViewController::initForEditorViewController(this);
        m_tax = ZVBRLineItemEditorTaxSubViewController::initForEditorViewController(this);
        m_totals = ZVBRLineItemEditorTotalsSubViewController::initForEditorViewController(this);
        show(m_discountContainerView, m_discount, StandardPanelHeight);
        show(m_additionalCostsContainerView, m_additionalCosts, StandardPanelHeight);
        show(m_taxContainerView, m_tax, TaxPanelHeight);
        show(m_totalsContainerView, m_totals, TotalsPanelHeight);
    } else {
        for (ZVBRContainerView *container :
             {m_discountContainerView.data(), m_additionalCostsContainerView.data(),
              m_taxContainerView.data(), m_totalsContainerView.data()})
            hide(container);
    }
    refreshSaveButton();
    // The tab chain is built only after every panel has been put into its container.
    orderTabStops();
    // Stored after the panels are made, and passed to zvbrRefuseEditSinceLocked on each later
    // edit.
    m_openedLocked = locked;
}

void ZVBRLineItemEditorViewController::orderTabStops()
{
    // The panels' controls join the form after its own Save button, in the order the panels
    // are made. Qt takes two controls with only focus-less widgets between them as already
    // in order, so the form itself takes part while the chain is set.
    QWidget *root = view();
    const Qt::FocusPolicy rootPolicy = root->focusPolicy();
    // The form's own focus policy is raised while the chain is built and restored at the end.
    root->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = nullptr;
    const auto append = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (ZVBRContainerView *container : containerViews()) {
        if (!container)
            continue;
        QList<QWidget *> stops;
        // Walks the whole focus chain once per container, collecting that container's
        // tab-focusable widgets in chain order.
        for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
            // A widget serving as its parent's focus proxy is skipped.
            const bool partOfField = w->parentWidget() && w->parentWidget()->focusProxy() == w;
            if (container->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !partOfField)
                stops.append(w);
        }
        for (QWidget *stop : stops)
            append(stop);
    }
    // The Save button closes the chain, after the last panel's controls.
    if (m_saveButton)
        append(m_saveButton);
    root->setFocusPolicy(rootPolicy);
}

void ZVBRLineItemEditorViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    refreshSaveButton();
}

void ZVBRLineItemEditorViewController::refreshSaveButton()
{
    // An editor embedded in another view has nothing to close.
    if (m_saveButton)
        m_saveButton->setVisible(dynamic_cast<ZVBRDialogController *>(windowController())
                                 != nullptr);
}

// height: > 0 a fixed height (raised to what the panel needs, so no text is clipped), 0 the
// panel's own height, -1 as laid out.
void ZVBRLineItemEditorViewController::show(
    ZVBRContainerView *container, const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
    int height)
{
    if (!container)
        return;
    container->setContentViewController(panel);
    // A negative height, or no panel, lifts any earlier fixed height, so a container that held a
    // fixed-height panel can grow again.
    if (!panel || height < 0) {
        container->setMinimumHeight(0);
        container->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Example: height 60 with a panel hint of 74 fixes the container at 74; height 0 with the same
    // panel also gives 74.
    const int needed = panel->view()->sizeHint().height();
    container->setFixedHeight(height == 0 ? needed : std::max(height, needed));
}

void ZVBRLineItemEditorViewController::hide(ZVBRContainerView *container)
{
    if (!container)
        return;
    if (container->contentView())
        container->clearContentProtectingHeight(false, true);
    else
        container->setContentViewController(nullptr);
    // A height of 0 collapses the container, whether it held a view or not.
    container->setFixedHeight(0);
}

void ZVBRLineItemEditorViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    // Edits are stored whenever the editor leaves the screen, not only through the Save button.
    storeEdits();
}

void ZVBRLineItemEditorViewController::storeEdits()
{
    if (!m_lineItem)
        return;
    // The panels write into the line as the user types: what they wrote is stored as the editor
    // closes or leaves its pane, by the editor itself, since the window that opened it may have
    // gone meanwhile. A refused save is told to the user there.
    if (const auto document = m_lineItem->document())
        static_cast<void>(zvbrSaveDocumentEdits(*document));
    else
        static_cast<void>(DLRecordSaving::saveChanges(m_lineItem->lineItem()->objectContext(),
                                                      {m_lineItem->lineItem(), m_lineItem->connectorMap()}));
}

void ZVBRLineItemEditorViewController::saveButtonAction()
{
    // A save the database refuses is told, and the window stays open with what was typed, to
    // be saved again (closed instead, it drops the edits as any close does).
    if (const auto document = m_lineItem ? m_lineItem->document() : nullptr) {
        // Kept means the save was refused and the edits were kept, so the window stays open.
        if (zvbrSaveDocumentEditsKeepingRefused(*document) == ZVBRDocumentEditsSave::Kept)
            return;
    }
    WindowController *window = windowController();
    // A dialog closes with result 1; any other window just closes; with no window nothing happens.
    if (auto *dialog = dynamic_cast<ZVBRDialogController *>(window))
        dialog->closeWithResult(1);
    else if (window)
        window->close();
}

void ZVBRLineItemEditorViewController::refreshPanel(
    const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel)
{
    if (panel)
        panel->refresh();
}

void ZVBRLineItemEditorViewController::respondToChangeInSubViewController(
    ZVBRLineItemEditorSubViewController *panel)
{
    if (!panel)
        return;
    // A null panel in these lists is skipped by refreshPanel, so panels that were never made cost
    // nothing. Quantity feeds stock, cost, markup, price, discount and totals.
    if (panel == m_quantity.get()) {
        for (const auto &dependent :
             {m_stockControl, m_costOfGoods, m_markup, m_salesPrice, m_discount, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_costOfGoods.get()) {
        // Runs first because it may add, refresh or drop the markup panel.
        costOfGoodsChanged();
        for (const auto &dependent : {m_salesPrice, m_discount, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_markup.get()) {
        for (const auto &dependent : {m_salesPrice, m_discount, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_salesPrice.get()) {
        // The margin follows the sales price, so markup is reread after a price edit, and a markup
        // edit likewise rereads the price.
        for (const auto &dependent : {m_markup, m_discount, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_discount.get()) {
        for (const auto &dependent : {m_markup, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_additionalCosts.get()) {
        // Freight is part of the total the effective margin is taken of.
        for (const auto &dependent : {m_markup, m_totals})
            refreshPanel(dependent);
    } else if (panel == m_tax.get()) {
        refreshPanel(m_totals);
    }
}

void ZVBRLineItemEditorViewController::costOfGoodsChanged()
{
    if (!m_lineItem || !m_marginContainerView)
        return;
    // A cost of zero or less has no margin: the markup panel goes, and focus moves to the sales
    // price or, on a supplier order where there is none, to the discount.
    if (m_lineItem->costOfGoods() <= Decimal(0)) {
        if (m_markup) {
            m_markup.reset();
            hide(m_marginContainerView);
        }
        auto next = m_salesPrice ? m_salesPrice : m_discount;
        if (QWidget *field = next ? next->firstResponder() : nullptr)
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Supplier orders never show a markup panel.
    if (m_lineItem->documentTypeCode() == ZVBRDocument::SupplierOrder)
        return;
    if (m_markup) {
        m_markup->refresh();
        return;
    }
    m_marginContainerView->setFixedHeight(StandardPanelHeight);
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    m_markup = ZVBRLineItemEditorMarkupSubViewController::initForEditorViewController(this);
    if (!m_markup)
        return;
    // Weak pointer plus identity check: if the panel is dropped or replaced before the callback
    // runs, the callback does nothing.
    std::weak_ptr<ZVBRLineItemEditorSubViewController> added = m_markup;
    m_marginContainerView->setContentViewController(m_markup, true, [this, added] {
        auto markup = added.lock();
        if (!markup || markup != m_markup)
            return;
        // The container grows to the panel's size hint when the panel is taller than the standard
        // height.
        m_marginContainerView->setFixedHeight(
            std::max(StandardPanelHeight, markup->view()->sizeHint().height()));
        if (QWidget *field = markup->firstResponder())
            field->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *ZVBRLineItemEditorViewController::nextResponderForSubViewController(
    ZVBRLineItemEditorSubViewController *panel) const
{
    // Only the details panel has a successor: focus passes from it to the quantity panel's first
    // field, and every other panel gets null.
    if (panel && panel == m_details.get() && m_quantity)
        return m_quantity->firstResponder();
    return nullptr;
}
