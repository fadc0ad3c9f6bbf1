#pragma once

#include "ViewController.h"

#include <QPointer>
#include <QPushButton>
#include <memory>

class QWidget;
class ZVBRContainerView;
class ZVBRLineItem;
class ZVBRLineItemEditorSubViewController;

// The editor of one document line: a stack of panels, each in a container of its own,
// chosen by the line's document type, the user's right to see costs and whether the line
// takes part in stock control. Every panel writes its edits straight to the line and tells
// the editor, which re-reads the panels that depend on the change. There is no save step:
// the save button only closes the dialog, and the editor stores the line as it disappears.
class ZVBRLineItemEditorViewController : public ViewController
{
    Q_OBJECT
public:
    // Heights of the containers whose size is fixed; a panel whose text needs more gets it.
    static constexpr int StandardPanelHeight = 53;
    static constexpr int TaxPanelHeight = 52;
    static constexpr int TotalsPanelHeight = 187;

    explicit ZVBRLineItemEditorViewController(std::shared_ptr<ZVBRLineItem> lineItem);
    static std::shared_ptr<ZVBRLineItemEditorViewController>
    initWithLineItem(std::shared_ptr<ZVBRLineItem> lineItem);
    ~ZVBRLineItemEditorViewController() override;

    std::shared_ptr<ZVBRLineItem> lineItem() const { return m_lineItem; }
    bool isDocumentLocked() const;
    // A panel asks before writing an edit: true (the user told why) when the document was
    // opened unlocked and has been locked since; the editor then shows itself as it opens on
    // a locked document.
    bool refusesEditSinceLocked();

    // Closes the dialog with 1 (or the window, outside a dialog).
    void saveButtonAction();
    // A panel wrote an edit to the line: re-reads the panels that depend on it.
    void respondToChangeInSubViewController(ZVBRLineItemEditorSubViewController *panel);
    // Where Tab leaves the last control of a panel: from the details, the quantity field.
    QWidget *nextResponderForSubViewController(ZVBRLineItemEditorSubViewController *panel) const;

    // The panels present (nullptr when their container is collapsed).
    std::shared_ptr<ZVBRLineItemEditorSubViewController> detailsSubViewController() const
    {
        return m_details;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> quantitySubViewController() const
    {
        return m_quantity;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> stockControlSubViewController() const
    {
        return m_stockControl;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> costOfGoodsSubViewController() const
    {
        return m_costOfGoods;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> markupSubViewController() const
    {
        return m_markup;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> salesPriceSubViewController() const
    {
        return m_salesPrice;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> discountSubViewController() const
    {
        return m_discount;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> additionalCostsSubViewController() const
    {
        return m_additionalCosts;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> taxSubViewController() const
    {
        return m_tax;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> activityDetailsSubViewController() const
    {
        return m_activityDetails;
    }
    std::shared_ptr<ZVBRLineItemEditorSubViewController> totalsSubViewController() const
    {
        return m_totals;
    }
    QPushButton *saveButton() const { return m_saveButton; }

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void storeEdits();
    struct Slot;
    void show(ZVBRContainerView *container,
              const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel, int height);
    void hide(ZVBRContainerView *container);
    void costOfGoodsChanged();
    void stackPanels();
    void refreshSaveButton();
    // Tab through the panels as they read: the left column, then the right, then Save.
    void orderTabStops();
    // The panels' containers in reading order.
    QList<ZVBRContainerView *> containerViews() const;
    static void refreshPanel(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel);

    std::shared_ptr<ZVBRLineItem> m_lineItem;
    std::shared_ptr<ZVBRLineItemEditorSubViewController> m_details, m_quantity, m_stockControl,
        m_costOfGoods, m_markup, m_salesPrice, m_discount, m_additionalCosts, m_tax,
        m_activityDetails, m_totals;
    QPointer<ZVBRContainerView> m_detailsContainerView, m_quantityContainerView,
        m_stockControlContainerView, m_costOfGoodsContainerView, m_marginContainerView,
        m_salesPriceContainerView, m_discountContainerView, m_additionalCostsContainerView,
        m_taxContainerView, m_activityDetailsContainerView, m_totalsContainerView;
    QPointer<QPushButton> m_saveButton;
    bool m_openedLocked = false;
    bool m_restackPending = false;
};
