/*
 * Sets up the paged product list as the catalogue summary: its columns, sale prices converted into
 * a currency picked from a pop-up, and a double-click that opens the product's editor. Cost
 * columns are added only for users who may see costs. The currency lives in the load request, so
 * picking another one starts a fresh load. The cell and display overrides handle only the
 * converted price and the markup and pass every other column to the base list.
 */
#include "ZVBRProductSummaryViewController.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

namespace {
QList<ZVBRProductListTableModel::Column> summaryColumns()
{
    // Numeric columns are right-aligned; the three text columns pass no alignment.
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ZVBRProductListTableModel::Column> columns {
        {QStringLiteral("idCode"), QStringLiteral("Product Code")},
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("details"), QStringLiteral("Description")}};
    // Costs are left out altogether for a user who may not see them, so the header menu
    // cannot bring them back.
    if (ZVBRLocalHelper::currentUserCanViewCosts()) {
        columns.append({QStringLiteral("buyPriceString"), QStringLiteral("Buy Price"), right});
        columns.append({QStringLiteral("plussageString"), QStringLiteral("Plussage"), right});
        columns.append({QStringLiteral("salesMarkupPercentage"), QStringLiteral("Markup %"), right});
    }
    columns.append({QStringLiteral("convertedSalePrice"), QStringLiteral("Sale Price"), right});
    return columns;
}
} // namespace

ZVBRProductSummaryViewController::ZVBRProductSummaryViewController()
    : ZVBRPagedProductListViewController(Kind::ProductSummary, summaryColumns())
{
    setTitle(QStringLiteral("Products"));
    // Set before any load, so the first page is priced in the primary currency.
    loadRequest().currencyCode = ZVBRCurrency::primaryCurrencyCode();
}

void ZVBRProductSummaryViewController::viewDidLoad()
{
    ZVBRPagedProductListViewController::viewDidLoad();
    QComboBox *popUp = currencyPopUp();
    // Lists the currencies afresh and selects the list's current one; if it is not among them, the
    // pop-up's selection is left as it is.
    popUp->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(popUp);
    const int primary = popUp->findText(currencyCode());
    if (primary >= 0)
        popUp->setCurrentIndex(primary);
    // activated fires only on a user's choice, not on the setCurrentIndex above, so setting up the
    // pop-up starts no load.
    connect(popUp, &QComboBox::activated, this, &ZVBRProductSummaryViewController::currencyPopUpAction);
    connect(tableView(), &QTableView::doubleClicked, this, &ZVBRProductSummaryViewController::doubleClick);
    popUp->setVisible(true);
    // This list has no warehouse filter, so that pop-up is hidden.
    warehousePopUpOutlet()->setVisible(false);
}

QVariant ZVBRProductSummaryViewController::cellValue(const ZVBRProductListRow &row, const QString &identifier) const
{
    if (identifier == QLatin1String("convertedSalePrice"))
        return row.convertedSalePrice ? QVariant::fromValue(*row.convertedSalePrice) : QVariant();
    return ZVBRPagedProductListViewController::cellValue(row, identifier);
}

QString ZVBRProductSummaryViewController::displayText(const ZVBRProductListRow &row, const QString &identifier) const
{
    if (identifier == QLatin1String("convertedSalePrice")) {
        if (!row.convertedSalePrice)
            return QString();
        // The row's own currency code is used when it has one; an empty code falls back to the
        // list's currency.
        return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(
                   row.salePriceCurrencyCode.isEmpty() ? currencyCode() : row.salePriceCurrencyCode)
            .stringFromNumber(*row.convertedSalePrice);
    }
    if (identifier == QLatin1String("salesMarkupPercentage"))
        return ZVBRLocalHelper::percentString(decimalFromVariant(cellValue(row, identifier)));
    return ZVBRPagedProductListViewController::displayText(row, identifier);
}

void ZVBRProductSummaryViewController::currencyPopUpAction()
{
    const QString code = currencyPopUp()->currentText();
    // An empty choice or the same code again starts no reload.
    if (code.isEmpty() || code == currencyCode())
        return;
    loadRequest().currencyCode = code;
    startLoad();
}

void ZVBRProductSummaryViewController::doubleClick()
{
    // The current index, not the selection, picks the row; with no selection model the index is
    // invalid and nothing opens.
    const QModelIndex current = tableView()->selectionModel() ? tableView()->selectionModel()->currentIndex()
                                                              : QModelIndex();
    // Also stops a current row that lies beyond the loaded rows.
    if (!current.isValid() || current.row() >= tableData().size())
        return;
    auto product = ZVBRProductService::initWithProductServiceID(tableData().at(current.row()).productServiceID);
    if (!product)
        return;
    // The editor may outlive the list (its tab closed while the editor is open).
    QPointer<ZVBRProductSummaryViewController> self(this);
    // The callback ignores its ID argument and refreshes the list after an edit only if the list
    // still exists.
    product->showEditDialogWithTabViewIdentifier(QString(), [self](qint64) {
        if (self)
            self->refreshTableData();
    });
}
