#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QTabWidget;
class ZVBRProductService;
class ZVBRProductEditGeneralViewController;
class ZVBRProductEditBuyingViewController;
class ZVBRProductEditComponentsViewController;
class ZVBRProductEditSellingViewController;
class ZVBRProductEditStockViewController;
class ZVBRProductEditStockAvailabilityViewController;

// The product editor: a floating window of tabs over one product. The tabs shown follow
// what the product is: General always; Components for a package, else Buying for a bought
// product; Selling for a sold one; Stock and Availability for an inventoried one; Extra
// fields and Accounting always, last. Each tab writes every change into the product at
// once, so there is nothing to save or cancel when the window closes.
class ZVBRProductEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditDialogController(std::shared_ptr<ZVBRProductService> product);
    ~ZVBRProductEditDialogController() override;
    static std::shared_ptr<ZVBRProductEditDialogController>
    initWithProduct(std::shared_ptr<ZVBRProductService> product);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    QTabWidget *tabView();

    // Brings the shown tabs in line with the product's kind and flags; the General tab
    // calls it after each change of them. Extra fields and Accounting stay last.
    void updateActiveTabViewItems();
    // Selects the tab with that identifier; an unknown or empty one leaves the selection.
    void showTabViewWithIdentifier(const QString &identifier);
    // Identifiers (and titles) of the tabs shown, in order, and of the selected one.
    QStringList tabIdentifiers();
    QString selectedTabIdentifier();

    std::shared_ptr<ZVBRProductEditGeneralViewController> generalViewController() const { return m_general; }
    std::shared_ptr<ZVBRProductEditBuyingViewController> buyingViewController() const { return m_buying; }
    std::shared_ptr<ZVBRProductEditComponentsViewController> componentsViewController() const { return m_components; }
    std::shared_ptr<ZVBRProductEditSellingViewController> sellingViewController() const { return m_selling; }
    std::shared_ptr<ZVBRProductEditStockViewController> inventoryViewController() const { return m_inventory; }
    std::shared_ptr<ZVBRProductEditStockAvailabilityViewController> stockAvailabilityViewController() const
    {
        return m_stockAvailability;
    }
    // Extra fields, then Accounting.
    QList<std::shared_ptr<ViewController>> additionalViewControllers() const { return m_additional; }

protected:
    void windowDidLoad() override;

private:
    void insertTab(const std::shared_ptr<ViewController> &controller, int index);
    void removeTab(const std::shared_ptr<ViewController> &controller);
    int indexOfTab(const std::shared_ptr<ViewController> &controller);

    std::shared_ptr<ZVBRProductService> m_product;
    QTabWidget *m_tabView = nullptr;
    std::shared_ptr<ZVBRProductEditGeneralViewController> m_general;
    std::shared_ptr<ZVBRProductEditBuyingViewController> m_buying;
    std::shared_ptr<ZVBRProductEditComponentsViewController> m_components;
    std::shared_ptr<ZVBRProductEditSellingViewController> m_selling;
    std::shared_ptr<ZVBRProductEditStockViewController> m_inventory;
    std::shared_ptr<ZVBRProductEditStockAvailabilityViewController> m_stockAvailability;
    QList<std::shared_ptr<ViewController>> m_additional;
};
