#pragma once

#include "ViewController.h"
#include "ZVBRNumberFormatter.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class ZVBRContainerView;
class ZVBRProductEditSellingBreakpointSubViewController;
class ZVBRProductService;

// The Selling tab of a sold product: markup and sale price (each solved from the other
// through the cost per selling unit), selling unit, default quantity of new lines, tax
// exemption, and markups by quantity (a sub-view made anew each time it is shown).
class ZVBRProductEditSellingViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *NotApplicablePlaceholder = "N/A";

    explicit ZVBRProductEditSellingViewController(std::shared_ptr<ZVBRProductService> product);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    std::shared_ptr<ZVBRProductEditSellingBreakpointSubViewController>
    breakpointViewController() const;

    void refresh();
    void taxExemptCheckBoxAction();
    void breakpointPricingCheckBoxAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void controlTextDidEndEditing(QLineEdit *field);
    void showMarkup();
    void showSalePrice();

    std::shared_ptr<ZVBRProductService> m_product;
    QLineEdit *m_markupTextField = nullptr;
    QLineEdit *m_salePriceTextField = nullptr;
    QLineEdit *m_sellingUnitTextField = nullptr;
    QLineEdit *m_suggestedUnitsTextField = nullptr;
    QCheckBox *m_taxExemptCheckBox = nullptr;
    QCheckBox *m_breakpointPricingCheckBox = nullptr;
    ZVBRContainerView *m_breakpointContainerView = nullptr;
    ZVBRNumberFormatter m_salePriceFormatter;
};
