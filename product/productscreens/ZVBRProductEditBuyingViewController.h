#pragma once

#include "ViewController.h"
#include "ZVBRNumberFormatter.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ZVBRContainerView;
class ZVBRProductEditBuyingBreakpointSubViewController;
class ZVBRProductEditBuyingSupplierSubViewController;
class ZVBRProductService;

// The Buying tab of a bought product: buying and selling units and their conversion, the
// cost currency, buy price and additional costs per buying unit, buy-price breakpoints
// (a sub-view) and, for products while supplier orders are on, the supplier (a sub-view).
// Both sub-views are made anew each time the tab is shown.
class ZVBRProductEditBuyingViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditBuyingViewController(std::shared_ptr<ZVBRProductService> product);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    std::shared_ptr<ZVBRProductEditBuyingBreakpointSubViewController>
    breakpointViewController() const;
    std::shared_ptr<ZVBRProductEditBuyingSupplierSubViewController> supplierViewController() const;

    // Refills every control from the product (what showing the tab does).
    void refresh();
    void currencyPopUpAction();
    void breakpointCheckBoxAction();
    void updateUnitLabels();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void controlTextDidEndEditing(QLineEdit *field);
    void showPrices();

    std::shared_ptr<ZVBRProductService> m_product;
    QLineEdit *m_buyingUnitsTextField = nullptr;
    QLineEdit *m_sellingUnitsTextField = nullptr;
    QLineEdit *m_unitConversionTextField = nullptr;
    QLabel *m_unitConversionBuyLabel = nullptr;
    QLabel *m_unitConversionSellLabel = nullptr;
    QComboBox *m_currencyPopUp = nullptr;
    QLineEdit *m_buyPriceTextField = nullptr;
    QLabel *m_buyPriceUnitsLabel = nullptr;
    QCheckBox *m_breakpointCheckBox = nullptr;
    QLineEdit *m_additionalCostsTextField = nullptr;
    QLabel *m_additionalCostsUnitLabel = nullptr;
    ZVBRContainerView *m_breakpointContainerView = nullptr;
    ZVBRContainerView *m_supplierContainerView = nullptr;
    ZVBRNumberFormatter m_currencyNumberFormatter;
};
