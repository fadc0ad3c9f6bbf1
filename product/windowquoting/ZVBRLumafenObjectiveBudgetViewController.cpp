/*
 * Shows and edits the cost budget of an opportunity's job: the fixed cost figures, three editable
 * lists of extra items (additional, flyscreens, optional), the contract exclusions, the margin and
 * discount percentages, the tax, and the resulting cost and sale totals. All figures come from a
 * ZVBRLumafenObjectiveStatistics object built anew in viewWillAppear. Each edit is written into
 * that object, which is then saved, and the affected table and total labels are redrawn. The item
 * tables are column models created in viewDidLoad that read through rowsOfList and itemValue and
 * write through setItemValue, so viewDidLoad must run before viewWillAppear. Adding an item opens
 * a product chooser that is held weakly; its completion adds the chosen product.
 */
#include "ZVBRLumafenObjectiveBudgetViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWOpportunity.h"
#include "GWProductService.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRTax.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace {

// Keys of one item row's map. The total under TotalKey is computed by itemValue and is never
// stored.
const QString NameKey = QStringLiteral("name");
const QString UnitsKey = QStringLiteral("units");
const QString UnitCostKey = QStringLiteral("unitCost");
const QString TotalKey = QStringLiteral("costOfGoodsTotal");
const QString ProductKey = QStringLiteral("productServiceID");
// Ordered as the table's columns, so a column index maps straight to a key.
const QStringList itemColumns = {NameKey, UnitsKey, UnitCostKey, TotalKey};
// Indexed by ItemList value, and m_itemModels is appended in the same order, so the enum, this
// array and the loop in viewDidLoad must agree.
const char *const itemOutletPrefixes[] = {"additionalItems", "flyscreens", "optionalItems"};

Decimal decimalOf(const QVariant &value)
{
    // A missing or unreadable value becomes a default-constructed Decimal, so a row with no units
    // still shows and totals.
    return decimalFromVariant(value).value_or(Decimal());
}

ZVBRNumberFormatter quantityFormatter()
{
    // Whole numbers show with no decimals and fractions with at most four, e.g. 3 shows as "3" and
    // 2.5 as "2.5".
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(4);
    return formatter;
}

ZVBRNumberFormatter moneyFormatter()
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
}

ZVBRNumberFormatter unitCostFormatter()
{
    return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode();
}

// Percentages show two decimals at most, as everywhere else.
ZVBRNumberFormatter percentageFormatter()
{
    // Starts from the quantity formatter, so it keeps zero minimum fraction digits and only the
    // maximum is lowered.
    ZVBRNumberFormatter formatter = quantityFormatter();
    formatter.setMaximumFractionDigits(2);
    return formatter;
}

} // namespace

ZVBRLumafenObjectiveBudgetViewController::ZVBRLumafenObjectiveBudgetViewController(
    std::shared_ptr<GWOpportunity> opportunity)
    : m_opportunity(std::move(opportunity))
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
}

ZVBRLumafenObjectiveBudgetViewController::~ZVBRLumafenObjectiveBudgetViewController()
{
    // The chooser's completion adds to this view's job; it must not outlive it.
    if (const auto chooser = m_productChooser.lock())
        chooser->close();
}

std::shared_ptr<ZVBRLumafenObjectiveBudgetViewController>
ZVBRLumafenObjectiveBudgetViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // Any bridging object that is not an objective gives no controller.
    const auto objective = std::dynamic_pointer_cast<ZVBRObjective>(object);
    if (!objective)
        return nullptr;
    return std::make_shared<ZVBRLumafenObjectiveBudgetViewController>(objective->opportunity());
}

QTableView *ZVBRLumafenObjectiveBudgetViewController::itemsTableView(ItemList list)
{
    // The view is loaded first so that the outlets exist for a caller that asks before the page is
    // shown.
    view();
    return outlet<QTableView>(QString::fromLatin1(itemOutletPrefixes[list])
                              + QStringLiteral("TableView"));
}

QTableView *ZVBRLumafenObjectiveBudgetViewController::contractExclusionsTableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("contractExclusionsTableView"));
}

QLabel *ZVBRLumafenObjectiveBudgetViewController::labelNamed(const QString &outletName)
{
    view();
    return outlet<QLabel>(outletName);
}

QLineEdit *ZVBRLumafenObjectiveBudgetViewController::marginPercentageTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("marginPercentageTextField"));
}

QLineEdit *ZVBRLumafenObjectiveBudgetViewController::discountPercentageTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("discountPercentageTextField"));
}

QComboBox *ZVBRLumafenObjectiveBudgetViewController::taxPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("taxPopUp"));
}

void ZVBRLumafenObjectiveBudgetViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto *taxes = outlet<QComboBox>(QStringLiteral("taxPopUp"));
    taxes->clear();
    // A tax without an ID is left out. The ID is passed twice so that both the lookup by tag in
    // viewWillAppear and the represented value read in taxPopUpDidChange find it.
    for (const auto &tax : ZVBRTax::activeSalesTaxes()) {
        if (const auto id = tax->taxID())
            zvbrAddPopUpItem(taxes, tax->name(), *id, *id);
    }
    // QComboBox::activated fires only on the user's choice, so selecting the job's tax in
    // viewWillAppear does not store it again.
    connect(taxes, &QComboBox::activated, this, [this] { taxPopUpDidChange(); });
    // Read once at load; the exclusion list is not refreshed when the page appears again.
    m_contractExclusions = ZVBRLumafenContractExclusion::activeExclusions();

    for (int index = AdditionalItems; index <= OptionalItems; ++index) {
        const auto list = ItemList(index);
        auto *model = new ZVBRColumnTableModel(
            {QStringLiteral("Product"), QStringLiteral("Units"), QStringLiteral("Unit cost"),
             QStringLiteral("Total cost")},
            [this, list] { return int(rowsOfList(list).size()); },
            [this, list](int row, int column, int role) -> QVariant {
                const QString identifier = itemColumns.value(column);
                const QVariant value = itemValue(list, row, identifier);
                // The figures are edited through the figure cells; what a caller sets as text
                // is read in the user's form, which the edit text shows.
                if (role == Qt::EditRole && column < 3)
                    return identifier == NameKey ? value
                                                 : QVariant(NumberReader::plainText(decimalOf(value)));
                if (role != Qt::DisplayRole)
                    return {};
                if (identifier == NameKey)
                    return value;
                if (identifier == UnitsKey)
                    return quantityFormatter().stringFromNumber(decimalOf(value));
                if (identifier == UnitCostKey)
                    return unitCostFormatter().stringFromNumber(decimalOf(value));
                // Only the total column reaches this line; it uses the currency format.
                return moneyFormatter().stringFromNumber(decimalOf(value));
            },
            this);
        // Only the name is edited as free text; units and unit cost go through figure cells with
        // their own readers, and the total cannot be edited.
        model->setEditableColumn(0);
        model->setFigureColumn(1, [this, list](int row) {
            return ZVBRFigureCellDelegate::Figure {
                decimalOf(itemValue(list, row, UnitsKey)), quantityFormatter().reader()};
        });
        model->setFigureColumn(2, [this, list](int row) {
            return ZVBRFigureCellDelegate::Figure {
                decimalOf(itemValue(list, row, UnitCostKey)), unitCostFormatter().reader()};
        });
        model->setFirstNumberColumn(1);
        // Reports success in every case; a value that is not a number is handled inside
        // setItemValue by reloading the model.
        model->setSetData([this, list](int row, int column, const QVariant &value, int) {
            setItemValue(list, value, itemColumns.value(column), row);
            return true;
        });
        // Appended in ItemList order, so m_itemModels.at(list) finds the list's model.
        m_itemModels.append(model);
        const QString prefix = QString::fromLatin1(itemOutletPrefixes[list]);
        auto *table = outlet<QTableView>(prefix + QStringLiteral("TableView"));
        // The figures take the room they need; the product's name the rest, so the table
        // fits its column of the page without scrolling sideways.
        zvbrSetUpTable(table, model, false, 0);
        zvbrConnectTableControl(outlet<QToolButton>(prefix + QStringLiteral("TableControlAdd")),
                                outlet<QToolButton>(prefix + QStringLiteral("TableControlRemove")),
                                [this, list](int segment) { tableControlAction(list, segment); });
    }

    // Column 0 carries only a check state taken from the job's exclusion IDs, and column 1 only
    // the name; the table is read-only.
    m_exclusionsModel = new ZVBRColumnTableModel(
        {QStringLiteral("Applies"), QStringLiteral("Exclusion")},
        [this] { return int(m_contractExclusions.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (column == 0)
                return role == Qt::CheckStateRole
                    ? QVariant(int(exclusionApplies(row) ? Qt::Checked : Qt::Unchecked))
                    : QVariant();
            return role == Qt::DisplayRole ? QVariant(m_contractExclusions.at(row)->name())
                                           : QVariant();
        },
        this);
    auto *exclusions = outlet<QTableView>(QStringLiteral("contractExclusionsTableView"));
    zvbrSetUpTable(exclusions, m_exclusionsModel, false);
    exclusions->setEditTriggers(QAbstractItemView::NoEditTriggers);

    for (QLineEdit *field : {marginPercentageTextField(), discountPercentageTextField()}) {
        // editingFinished also fires when focus merely leaves the field; the modified flag keeps
        // an untouched field from being stored again.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (field->isModified())
                controlTextDidEndEditing(field);
        });
    }
}

void ZVBRLumafenObjectiveBudgetViewController::viewWillAppear()
{
    // Built again on each appearance, so figures changed elsewhere show up. With no statistics the
    // labels keep what they showed before.
    m_statistics = ZVBRLumafenObjectiveStatistics::initForModel(m_opportunity);
    if (!m_statistics)
        return;
    setMoney(QStringLiteral("aluminiumCostLabel"), m_statistics->aluminiumCostValue());
    setMoney(QStringLiteral("glassSupplyCostLabel"), m_statistics->glassSupplyCostValue());
    setMoney(QStringLiteral("hardwareCostLabel"), m_statistics->hardwareCostValue());
    setMoney(QStringLiteral("factoryLabourCostLabel"), m_statistics->factoryLabourCostValue());
    setMoney(QStringLiteral("singleGlazingCostLabel"), m_statistics->singleGlazingCostValue());
    setMoney(QStringLiteral("doubleGlazingCostLabel"), m_statistics->doubleGlazingCostValue());
    setMoney(QStringLiteral("commissioningCostLabel"), m_statistics->commissioningCostValue());
    setMoney(QStringLiteral("deliveryCostLabel"), m_statistics->deliveryCostValue());
    setMoney(QStringLiteral("glassDeliveryCostLabel"), m_statistics->glassDeliveryCostValue());
    setMoney(QStringLiteral("siteMeasureCostLabel"), m_statistics->siteMeasureCostValue());
    // Reloaded only after m_statistics is set, since the models read their rows through it.
    for (auto *model : m_itemModels)
        model->reload();
    m_exclusionsModel->reload();
    refreshSubtotalViews();
    setMoney(QStringLiteral("installationCostLabel"), m_statistics->frameInstallationCostValue());
    setMoney(QStringLiteral("installationRateLabel"),
             m_statistics->calculatedFrameInstallationRate());
    showPercentages();
    // A job with no tax, or a tax without an ID, leaves the pop-up's selection as it is.
    if (const auto tax = m_statistics->tax()) {
        // A tax no longer offered shows as the job's own, marked inactive.
        if (const auto id = tax->taxID())
            zvbrSelectItemWithTagOrAddInactive(taxPopUp(), *id, tax->name(), *id);
    }
    refreshTotalViews();
}

void ZVBRLumafenObjectiveBudgetViewController::setMoney(const QString &outletName,
                                                        const Decimal &value)
{
    labelNamed(outletName)->setText(moneyFormatter().stringFromNumber(value));
}

void ZVBRLumafenObjectiveBudgetViewController::showPercentages()
{
    const ZVBRNumberFormatter formatter = percentageFormatter();
    // Each field's modified flag is cleared after its text is set, so the next focus change
    // without typing does not store the shown value again.
    marginPercentageTextField()->setText(
        formatter.stringFromNumber(m_statistics->marginPercentage()));
    marginPercentageTextField()->setModified(false);
    discountPercentageTextField()->setText(
        formatter.stringFromNumber(m_statistics->discountPercentage()));
    discountPercentageTextField()->setModified(false);
}

void ZVBRLumafenObjectiveBudgetViewController::refreshSubtotalViews()
{
    setMoney(QStringLiteral("standardItemsSubtotalLabel"), m_statistics->primaryCostTotal());
    setMoney(QStringLiteral("additionalItemsSubtotalLabel"), m_statistics->additionalCostTotal());
    setMoney(QStringLiteral("flyscreenItemsSubtotalLabel"), m_statistics->flyscreenCostTotal());
}

void ZVBRLumafenObjectiveBudgetViewController::refreshTotalViews()
{
    refreshCostTotalViews();
    refreshSaleTotalViews();
}

void ZVBRLumafenObjectiveBudgetViewController::refreshCostTotalViews()
{
    // Called from edit handlers that can run before the page has appeared, so a missing statistics
    // object is tolerated here.
    if (!m_statistics)
        return;
    setMoney(QStringLiteral("supplyWithoutFlyscreensCostTotalLabel"),
             m_statistics->supplyWithoutFlyscreensCostTotal());
    setMoney(QStringLiteral("supplyCostTotalLabel"), m_statistics->supplyCostTotal());
    setMoney(QStringLiteral("supplyAndInstallWithoutFlyscreensCostTotalLabel"),
             m_statistics->supplyAndInstallWithoutFlyscreensCostTotal());
    setMoney(QStringLiteral("supplyAndInstallCostTotalLabel"),
             m_statistics->supplyAndInstallCostTotal());
}

void ZVBRLumafenObjectiveBudgetViewController::refreshSaleTotalViews()
{
    if (!m_statistics)
        return;
    setMoney(QStringLiteral("supplyWithoutFlyscreensSaleTotalLabel"),
             m_statistics->supplyWithoutFlyscreensSaleTotal());
    setMoney(QStringLiteral("supplySaleTotalLabel"), m_statistics->supplySaleTotal());
    setMoney(QStringLiteral("supplyAndInstallWithoutFlyscreensSaleTotalLabel"),
             m_statistics->supplyAndInstallWithoutFlyscreensSaleTotal());
    setMoney(QStringLiteral("supplyAndInstallSaleTotalLabel"),
             m_statistics->supplyAndInstallSaleTotal());
    // The same tax text goes under all four sale totals.
    const QString taxText = m_statistics->salesTotalTaxString();
    for (const char *name : {"supplyWithoutFlyscreensSaleTotalTaxLabel", "supplySaleTotalTaxLabel",
                             "supplyAndInstallWithoutFlyscreensSaleTotalTaxLabel",
                             "supplyAndInstallSaleTotalTaxLabel"})
        labelNamed(QString::fromLatin1(name))->setText(taxText);
}

// Returns a copy; changes go back only through setRowsOfList.
QVariantList ZVBRLumafenObjectiveBudgetViewController::rowsOfList(ItemList list) const
{
    if (!m_statistics)
        return {};
    switch (list) {
    case AdditionalItems:
        return m_statistics->additionalLineItemData();
    case Flyscreens:
        return m_statistics->flyscreenLineItemData();
    case OptionalItems:
        return m_statistics->optionalLineItemData();
    }
    return {};
}

// Does not check m_statistics; every caller either checks it or reaches here only with a row found
// by rowsOfList, which is empty without statistics. Optional items have no subtotal label, so for
// them only the stored list changes.
void ZVBRLumafenObjectiveBudgetViewController::setRowsOfList(ItemList list,
                                                             const QVariantList &rows)
{
    switch (list) {
    case AdditionalItems:
        m_statistics->setAdditionalLineItemData(rows);
        setMoney(QStringLiteral("additionalItemsSubtotalLabel"),
                 m_statistics->additionalCostTotal());
        break;
    case Flyscreens:
        m_statistics->setFlyscreenLineItemData(rows);
        setMoney(QStringLiteral("flyscreenItemsSubtotalLabel"), m_statistics->flyscreenCostTotal());
        break;
    case OptionalItems:
        m_statistics->setOptionalLineItemData(rows);
        break;
    }
}

QVariant ZVBRLumafenObjectiveBudgetViewController::itemValue(ItemList list, int row,
                                                             const QString &identifier) const
{
    const QVariantList rows = rowsOfList(list);
    if (row < 0 || row >= rows.size())
        return {};
    const QVariantMap item = rows.at(row).toMap();
    if (identifier == NameKey) {
        if (item.contains(NameKey))
            return item.value(NameKey).toString();
        // Rows seeded from the default items carry no name: the product's current one shows.
        DLPObjectContext *context = ZVBRHelper::objectContext();
        const auto product = context
            ? std::dynamic_pointer_cast<GWProductService>(context->objectForEntityNamed(
                QStringLiteral("ProductService"), item.value(ProductKey)))
            : nullptr;
        return product ? product->name() : QString();
    }
    if (identifier == UnitsKey)
        return toVariant(decimalOf(item.value(identifier)));
    if (identifier == UnitCostKey)
        return toVariant(ZVBRLumafenObjectiveStatistics::rowUnitCost(item));
    // Total is unit cost times units, e.g. 12.50 × 4 gives 50.00.
    if (identifier == TotalKey)
        return toVariant(ZVBRLumafenObjectiveStatistics::rowUnitCost(item)
                         * decimalOf(item.value(UnitsKey)));
    return {};
}

void ZVBRLumafenObjectiveBudgetViewController::setItemValue(ItemList list, const QVariant &value,
                                                            const QString &identifier, int row)
{
    QVariantList rows = rowsOfList(list);
    // Only name, units and unit cost are writable; the total column and rows out of range are
    // ignored.
    if (row < 0 || row >= rows.size() || !itemColumns.mid(0, 3).contains(identifier))
        return;
    QVariantMap item = rows.at(row).toMap();
    if (identifier == NameKey) {
        // Once the name key exists, even holding an empty string, itemValue no longer falls back
        // to the product's name.
        item.insert(NameKey, value.isValid() ? value.toString() : QString());
    } else {
        // The figure cells hand over the number read, and tell what they refuse; text set by
        // a caller is read as the cell reads it.
        const ZVBRNumberFormatter formatter
            = identifier == UnitsKey ? quantityFormatter() : unitCostFormatter();
        // A figure cell hands over a Decimal as it is; any other value is read as text with the
        // column's formatter.
        const auto number = value.userType() == qMetaTypeId<Decimal>()
            ? decimalFromVariant(value)
            : zvbrDecimalFromText(value.toString(), &formatter);
        if (!number) {
            // Text that is no number: the row keeps its value, shown again.
            m_itemModels.at(list)->reload();
            return;
        }
        item.insert(identifier, toVariant(*number));
        // A cost typed here is in the primary currency, as the column shows it.
        if (identifier == UnitCostKey)
            item.insert(QString::fromLatin1(ZVBRLumafenObjectiveStatistics::RowUnitCostCurrencyKey),
                        ZVBRCurrency::primaryCurrencyCode());
    }
    // The whole list is written back, so the statistics object always holds the full set of rows
    // for the list.
    rows[row] = item;
    setRowsOfList(list, rows);
    saveAndRefresh(list);
}

// What the database refuses is told; the edits stay in this copy and go with the next save.
void ZVBRLumafenObjectiveBudgetViewController::saveStatistics()
{
    // Failure leaves m_statistics as edited; nothing here rolls it back.
    if (!m_statistics->saveChanges())
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The job could not be saved.")));
}

void ZVBRLumafenObjectiveBudgetViewController::saveAndRefresh(ItemList list)
{
    saveStatistics();
    m_itemModels.at(list)->reload();
    // The exclusions model is reloaded too, with the totals, after any item change.
    m_exclusionsModel->reload();
    refreshTotalViews();
}

bool ZVBRLumafenObjectiveBudgetViewController::exclusionApplies(int row) const
{
    // An exclusion without an ID is never shown as applying.
    if (!m_statistics || row < 0 || row >= m_contractExclusions.size())
        return false;
    const std::optional<qint64> id = m_contractExclusions.at(row)->exclusionID();
    if (!id)
        return false;
    for (const QVariant &applying : m_statistics->contractExclusionIDs()) {
        bool numeric = false;
        // toLongLong gives 0 when it fails, so the numeric flag keeps a non-number from matching
        // an exclusion whose ID is 0.
        if (applying.toLongLong(&numeric) == *id && numeric)
            return true;
    }
    return false;
}

namespace {
// The one product at the chooser's selected row: of several selected rows, the current one,
// else the last.
std::shared_ptr<GWProductService> productAtSelectedRow(ZVBRProductServiceSelectionDialogController &chooser)
{
    QTableView *table = chooser.tableView();
    QItemSelectionModel *selection = table ? table->selectionModel() : nullptr;
    if (!selection)
        return nullptr;
    int row = -1;
    const QModelIndex current = selection->currentIndex();
    // E.g. rows 3 and 7 selected with the current index on 3 gives 3; with the current index on an
    // unselected row, the last of the returned rows, 7, is used.
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent())) {
        row = current.row();
    } else if (const QList<int> rows = zvbrSelectedRows(table); !rows.isEmpty()) {
        row = rows.last();
    }
    const auto products = chooser.tableData();
    return row >= 0 && row < products.size() ? products.at(row) : nullptr;
}
} // namespace

std::shared_ptr<ZVBRProductServiceSelectionDialogController>
ZVBRLumafenObjectiveBudgetViewController::productChooser() const
{
    const auto chooser = m_productChooser.lock();
    // An expired or stopped chooser, or one that is not a product selection dialog, counts as none
    // open.
    if (!chooser || !chooser->isRunning())
        return nullptr;
    return std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(chooser);
}

void ZVBRLumafenObjectiveBudgetViewController::tableControlAction(ItemList list, int segment)
{
    view();
    if (!m_statistics)
        return;
    if (segment == AddSegment) {
        // Only one chooser is kept at a time; an open one is closed before the new one starts.
        if (const auto open = productChooser())
            open->close();
        QString predicate = QString::fromLatin1(ItemsPredicate);
        // Flyscreens are limited to the flyscreen product grouping; with no grouping ID, "nil" is
        // put into the format instead.
        if (list == Flyscreens) {
            const QVariant grouping = ZVBRLumafenHelper::flyscreenProductGroupingID();
            predicate = QString::fromLatin1(FlyscreensPredicateFormat)
                            .arg(grouping.isValid() && !grouping.isNull() ? grouping.toString()
                                                                          : QStringLiteral("nil"));
        }
        auto chooser
            = std::make_shared<ZVBRProductServiceSelectionDialogController>(nullptr, predicate);
        m_productChooser = chooser;
        QPointer<ZVBRLumafenObjectiveBudgetViewController> self(this);
        std::weak_ptr<ZVBRProductServiceSelectionDialogController> weakChooser = chooser;
        chooser->runWindow([self, weakChooser, list](qint64 result) {
            const auto closed = weakChooser.lock();
            // The product is added only when the page and the chooser both still exist and the
            // result is 1.
            if (self && closed && result == 1) {
                if (const auto product = productAtSelectedRow(*closed))
                    self->addProducts(list, {product});
            }
        });
    } else if (segment == RemoveSegment) {
        QVariantList rows = rowsOfList(list);
        const QList<int> selected = zvbrSelectedRows(itemsTableView(list));
        // With several rows selected, only the first is removed. The list is saved and the view
        // refreshed even when nothing was removed.
        if (!selected.isEmpty() && selected.first() < rows.size())
            rows.removeAt(selected.first());
        itemsTableView(list)->clearSelection();
        setRowsOfList(list, rows);
        saveAndRefresh(list);
    }
}

void ZVBRLumafenObjectiveBudgetViewController::addProducts(
    ItemList list, const QList<std::shared_ptr<GWProductService>> &products)
{
    if (!m_statistics || products.isEmpty())
        return;
    QVariantList rows = rowsOfList(list);
    // Each product is tried on its own: a refused one shows its own alert, and the others are
    // still added. The rows are stored and saved once after the loop.
    for (const auto &record : products) {
        const auto product = ZVBRProductService::initWithProductService(record);
        if (!product)
            continue;
        // The job's costs are in the primary currency: the product's cost comes converted,
        // or the product is not added when its currency has no rate.
        QString refusal;
        if (const auto row = ZVBRLumafenObjectiveStatistics::itemRowForProduct(*product, &refusal))
            rows.append(*row);
        else
            zvbrRunAlert(zvbrAlertWithMessage(refusal));
    }
    setRowsOfList(list, rows);
    saveAndRefresh(list);
}

void ZVBRLumafenObjectiveBudgetViewController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!m_statistics || !field)
        return;
    // Only the margin and discount fields are handled; any other field is ignored.
    const bool margin = field == marginPercentageTextField();
    if (!margin && field != discountPercentageTextField())
        return;
    // An emptied field is 0; text that is no percentage stores nothing.
    std::optional<Decimal> value;
    // Text that reads as a number or percentage is stored. Empty text reads as success with no
    // value, so 0 is stored. Text that is not a number stores nothing and the field shows the
    // stored value again.
    if (NumberReader().acceptingPercent().readField(field->text(), &value)) {
        value = value.value_or(Decimal());
        if (margin)
            m_statistics->setMarginPercentage(*value);
        else
            m_statistics->setDiscountPercentage(*value);
        saveStatistics();
    }
    // Both fields are rewritten from the stored values with at most two decimals, so a value typed
    // with more decimals may show differently from what was stored.
    showPercentages();
    refreshSaleTotalViews();
}

void ZVBRLumafenObjectiveBudgetViewController::taxPopUpDidChange()
{
    if (!m_statistics)
        return;
    const QVariant id = zvbrSelectedRepresentedObject(taxPopUp());
    // Nothing is stored when the selected item carries no ID.
    if (!id.isValid())
        return;
    m_statistics->setTax(ZVBRTax::taxWithTaxID(id));
    saveStatistics();
    refreshSaleTotalViews();
}
