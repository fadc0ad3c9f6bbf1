/*
 * Backs the Components tab with m_tableData, a list of row maps that each hold a product ID and a
 * quantity, read from the package by refresh. The product columns are read live from a component
 * product service that is looked up by ID and cached in m_components, and every change clears that
 * cache. Each edit (adding through the chooser, removing selected rows, changing a quantity) is
 * first stored in the product as a row change and mirrored in m_tableData. tableDataDidChange then
 * refreshes the table and the component cost. The package's additional costs are edited in a text
 * field using the currency formatter.
 */
#include "ZVBRProductEditComponentsViewController.h"

#include "Alert+ZVBR.h"
#include "NumberReader.h"
#include "TableView+ZVBR.h"
#include "TextField+ZVBR.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"

#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

// tableViewSetObjectValue accepts edits only for the column with this identifier.
const QString QuantityKey = QStringLiteral("quantity");
const QString ProductIDKey = QStringLiteral("productID");

} // namespace

ZVBRProductEditComponentsViewController::ZVBRProductEditComponentsViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

ZVBRProductEditComponentsViewController::~ZVBRProductEditComponentsViewController()
{
    // The chooser reports to this tab; it must not outlive it.
    if (const auto selector = m_productSelector.lock())
        selector->close();
}

std::shared_ptr<ZVBRProductServiceSelectionDialogController>
ZVBRProductEditComponentsViewController::productSelector() const
{
    const auto selector = m_productSelector.lock();
    // A chooser that still exists but is no longer running counts as absent, so the add button
    // opens a new one.
    return selector && selector->isRunning() ? selector : nullptr;
}

void ZVBRProductEditComponentsViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_componentCostsTextField = outlet<QLineEdit>(QStringLiteral("componentCostsTextField"));
    m_additionalCostsTextField = outlet<QLineEdit>(QStringLiteral("additionalCostsTextField"));
    m_model = zvbrSetUpRowsTable(this, m_tableView,
                                 {{QStringLiteral("name"), QStringLiteral("Name")},
                                  {QStringLiteral("idCode"), QStringLiteral("ID code")},
                                  {QStringLiteral("sellingUnit"), QStringLiteral("Unit")},
                                  {QuantityKey, QStringLiteral("Quantity"), true,
                                   ZVBRKeyedTableModel::quantityFormat(),
                                   [] { return ZVBRFigureCellDelegate::Figure {}; }}},
                                 &m_tableData);
    zvbrShareColumnWidths(m_tableView, 0);
    connect(m_additionalCostsTextField, &QLineEdit::editingFinished, this, [this] {
        // Editing that ends without a change is ignored, so the rounded display is never written
        // back. The flag is reset for the next edit.
        if (!m_additionalCostsTextField->isModified())
            return;
        m_additionalCostsTextField->setModified(false);
        std::optional<Decimal> costs;
        if (zvbrReadNumberField(m_additionalCostsTextField, m_currencyFormatter.reader(), &costs))
            m_product->setPlussage(costs);
        showCosts();
    });
}

void ZVBRProductEditComponentsViewController::viewWillAppear()
{
    refresh();
}

void ZVBRProductEditComponentsViewController::refresh()
{
    view();
    // The formatter is rebuilt from the product's current currency on every refresh.
    m_currencyFormatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(m_product->currencyCode());
    m_tableData = m_product->builtProductData();
    // The cache is dropped so that components are looked up again by ID.
    m_components.clear();
    m_model->reload();
    showCosts();
}

void ZVBRProductEditComponentsViewController::showCosts()
{
    showComponentCosts();
    zvbrShowDecimal(m_additionalCostsTextField, m_product->plussage(), &m_currencyFormatter);
}

void ZVBRProductEditComponentsViewController::showComponentCosts()
{
    // A component that cannot be converted leaves no cost to show, and the field says why
    // rather than show what the other components cost.
    const auto cost = m_product->wholeBuyPrice();
    zvbrShowDecimal(m_componentCostsTextField, cost, &m_currencyFormatter);
    // The placeholder and the tooltip carry the product's refusal text only when there is no cost.
    // With a cost, both are cleared.
    m_componentCostsTextField->setPlaceholderText(cost ? QString()
                                                       : m_product->refusalForPricing());
    m_componentCostsTextField->setToolTip(cost ? QString() : m_product->refusalForPricing());
}

// Each change is stored as the change of its row (addComponentRow, removeListRow,
// changeListRow) before this runs, so that rows another user stored meanwhile stay.
void ZVBRProductEditComponentsViewController::tableDataDidChange()
{
    // Cached component services are dropped, so the next draw looks them up again by the rows'
    // IDs.
    m_components.clear();
    // Rows added or removed reload the table; after a cell edit it keeps its current cell.
    if (m_model)
        m_model->refreshValues();
    // These guards let this run before viewDidLoad has set the model and the field; m_tableData is
    // updated either way.
    if (m_componentCostsTextField)
        showComponentCosts();
}

void ZVBRProductEditComponentsViewController::tableControlAction(int segment)
{
    // This forces the view to load so that m_tableView is set before the selected rows are read.
    view();
    if (segment == 0) {
        // An open chooser is brought to the front rather than a second one being opened.
        if (const auto open = productSelector()) {
            open->window()->raise();
            open->window()->activateWindow();
            return;
        }
        auto selector
            = std::make_shared<ZVBRProductServiceSelectionDialogController>(this, QString());
        // The chooser is held weakly so the tab does not own it. productSelector and the
        // destructor lock it when they need it.
        m_productSelector = selector;
        selector->runWindow({});
    } else if (segment == 1) {
        QList<int> rows = zvbrSelectedRows(m_tableView);
        if (rows.isEmpty())
            return;
        // Removing rows from the highest index down keeps the lower indices valid. With rows 1 and
        // 3 selected, removing 3 first leaves row 1 where it was.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            // Each removal is stored in the product as a row change, identified by the row map and
            // its product ID, before the local copy drops the row.
            m_product->removeListRow(ZVBRProductService::RowList::Components,
                                     {m_tableData.at(row).toMap(),
                                      m_tableData.at(row).toMap().value(ProductIDKey)});
            m_tableData.removeAt(row);
        }
        tableDataDidChange();
    }
}

std::shared_ptr<ZVBRProductService>
ZVBRProductEditComponentsViewController::componentForRow(int row)
{
    bool ok = false;
    // A row without a readable ID has no component, so its product columns show empty.
    const qint64 id = m_tableData.at(row).toMap().value(ProductIDKey).toLongLong(&ok);
    if (!ok)
        return nullptr;
    // Each ID is looked up once and cached until the next change or refresh.
    auto found = m_components.find(id);
    if (found == m_components.end())
        found = m_components.insert(
            id, ZVBRProductService::initWithProductServiceID(id, m_product->objectContext()));
    return found.value();
}

QVariant ZVBRProductEditComponentsViewController::tableViewObjectValue(int row,
                                                                       const QString &identifier)
{
    // Rows out of range give an empty value.
    if (row < 0 || row >= m_tableData.size())
        return {};
    // Quantity comes from the row itself; every other column comes from the component product.
    if (identifier == QuantityKey)
        return m_tableData.at(row).toMap().value(QuantityKey);
    // A row whose product was deleted shows empty product columns.
    const auto component = componentForRow(row);
    return component ? component->valueForKey(identifier) : QVariant();
}

void ZVBRProductEditComponentsViewController::tableViewSetObjectValue(const QString &text,
                                                                      const QString &identifier,
                                                                      int row)
{
    // Only the quantity is editable. Edits to other columns, or to rows out of range, are dropped.
    if (identifier != QuantityKey || row < 0 || row >= m_tableData.size())
        return;
    const auto quantity = zvbrDecimalFromText(text);
    // Text that reads as no number leaves both the row and the product unchanged.
    if (!quantity)
        return;
    // The old row identifies the change for the product, so it is copied before it is altered.
    const QVariantMap before = m_tableData.at(row).toMap();
    QVariantMap values = before;
    values.insert(QuantityKey, QVariant::fromValue(*quantity));
    m_tableData[row] = values;
    m_product->changeListRow(ZVBRProductService::RowList::Components,
                             {before, before.value(ProductIDKey)}, QuantityKey,
                             QVariant::fromValue(*quantity));
    tableDataDidChange();
}

QString
ZVBRProductEditComponentsViewController::zvbrProductServiceSelectionHandlerActionName() const
{
    return QStringLiteral("Add to components...");
}

void ZVBRProductEditComponentsViewController::zvbrHandleProductSelection(
    const QList<std::shared_ptr<ZVBRProductService>> &products)
{
    QStringList refused;
    for (const auto &component : products) {
        if (!component)
            continue;
        // The quantity defaults to the component's units, or to 1 when those are zero: units 6
        // give quantity 6, units 0 give quantity 1.
        const Decimal units = component->units();
        const QVariantMap row {{ProductIDKey, component->productServiceID()},
                               {QuantityKey, QVariant::fromValue(units.isZero() ? Decimal(1) : units)}};
        // The package would contain itself: the product refuses such rows.
        if (!m_product->addComponentRow(row)) {
            // Refused names are collected and reported in one alert after all the other products
            // have been added.
            refused.append(component->name());
            continue;
        }
        m_tableData.append(row);
    }
    // This runs even when nothing was added, and refreshes the table and the cost.
    tableDataDidChange();
    if (!refused.isEmpty())
        zvbrRunAlert(
            zvbrAlertWithMessage(QStringLiteral("%1 cannot be added to the components: a package "
                                                "cannot contain itself, directly or "
                                                "through other packages.")
                                     .arg(refused.join(QStringLiteral(", "))),
                                 {QStringLiteral("OK")}));
}
