#pragma once

#include "ZVBRPagedProductListViewController.h"

// The whole catalogue with sale prices in a chosen currency; a double-click opens the product.
class ZVBRProductSummaryViewController : public ZVBRPagedProductListViewController
{
    Q_OBJECT
public:
    ZVBRProductSummaryViewController();

    QString currencyCode() const { return request().currencyCode; }
    QVariant cellValue(const ZVBRProductListRow &row, const QString &identifier) const override;
    // Sale prices in the list's currency at the unit-price places, the markup as a percentage.
    QString displayText(const ZVBRProductListRow &row, const QString &identifier) const override;

public slots:
    // Reads the sale prices in the chosen currency (a new load; back to page 1).
    void currencyPopUpAction();
    // Opens the selected row's product in its editor; nothing without a selection.
    void doubleClick();

protected:
    void viewDidLoad() override;
};
