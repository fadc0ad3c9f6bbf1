/*
 * Each tab shows rows from the subclass's loadRows, one pop-up per row listing "None", a separator
 * and every product service of type code 3. A row's choice is kept in m_preferenceData, which maps
 * the row ID as decimal text to a service ID. viewDidLoad reads the defaults dictionary and keeps
 * an untouched copy in m_loadedData. viewDidDisappear writes only the keys that differ between the
 * two copies, then re-reads both from the store.
 */
#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "DLPOptionsCache.h"
#include "GWCategory.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRHelper.h"
#include "ZVBRMappingPopUpDelegate.h"
#include "ZVBRProductService.h"

#include <QHeaderView>
#include <QTableView>

namespace {
constexpr qint64 ServiceTypeCode = 3;
// Pop-up indexes 0 and 1 are "None" and the separator, so services start at 2.
constexpr int FirstServiceIndex = 2;
} // namespace

ZVBRTimeAndBudgetServiceMappingTabViewController::ZVBRTimeAndBudgetServiceMappingTabViewController(
    const QString &defaultsKey)
    : m_defaultsKey(defaultsKey)
{
    zvbrInitFromNIB(*this);
    // Column 0 shows the row's name. For column 1, EditRole gives the pop-up index the delegate
    // selects and DisplayRole gives that item's title; an unmapped row gives an invalid value and
    // an empty title.
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Name"), QStringLiteral("Service")}, [this] { return int(m_rows.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (column == 0)
                return role == Qt::DisplayRole ? QVariant(m_rows[row].name) : QVariant();
            const std::optional<int> chosen = serviceIndexForRow(row);
            if (role == Qt::EditRole)
                return chosen ? QVariant(*chosen) : QVariant();
            if (role == Qt::DisplayRole)
                return chosen ? popUpTitles().value(*chosen) : QString();
            return {};
        },
        this);
    m_model->setEditableColumn(1);
    // The edited value is a pop-up index. For example, choosing index 0 or 1 removes the row's
    // entry. Returning true always accepts the edit.
    m_model->setSetData([this](int row, int, const QVariant &value, int) {
        setServiceIndexForRow(value.toInt(), row);
        return true;
    });
}

ZVBRTimeAndBudgetServiceMappingTabViewController::
    ~ZVBRTimeAndBudgetServiceMappingTabViewController()
    = default;

QTableView *ZVBRTimeAndBudgetServiceMappingTabViewController::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::viewDidLoad()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Missing defaults give an empty map, so every row starts unmapped.
    m_preferenceData = defaults ? defaults->dictionaryForKey(m_defaultsKey) : QVariantMap();
    m_loadedData = m_preferenceData;
    m_services.clear();
    for (const auto &product : ZVBRProductService::allProductServices()) {
        if (product->typeCode() == ServiceTypeCode)
            m_services.append(product);
    }
    m_rows = loadRows();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    table->setModel(m_model);
    // The delegate reads the titles through a lambda, so it always sees the current service list.
    table->setItemDelegateForColumn(1, new ZVBRMappingPopUpDelegate([this] { return popUpTitles(); }, table));
    zvbrShareColumnWidths(table);
    m_model->reload();
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::viewDidDisappear()
{
    // Only the rows changed here are written, over the table as stored now: rows another
    // user mapped meanwhile stay.
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // When nothing changed since the last read or write, nothing is written.
    const QVariantMap changes = zvbrChangedKeys(m_loadedData, m_preferenceData);
    if (!defaults || changes.isEmpty())
        return;
    if (!zvbrSetValuesInDictionaryForKey(*defaults, m_defaultsKey, changes)) {
        // A full disk, or a stored table that cannot be read and is kept for repair: the
        // choices stay in the working copy, shown, and go with the next try.
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The service mappings could not be saved.")));
        return;
    }
    // Re-reading after a successful write makes both copies match the stored table, including rows
    // mapped elsewhere.
    m_preferenceData = defaults->dictionaryForKey(m_defaultsKey);
    m_loadedData = m_preferenceData;
}

std::optional<int>
ZVBRTimeAndBudgetServiceMappingTabViewController::serviceIndexForRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    // For example, a row with ID 42 is looked up under the key "42".
    const QVariant entry = m_preferenceData.value(QString::number(m_rows[row].rowID.toLongLong()));
    if (!entry.isValid() || entry.isNull())
        return std::nullopt;
    for (int i = 0; i < m_services.size(); ++i) {
        // IDs are compared as 64-bit integers. For services with IDs 7 and 9, an entry of 9
        // matches i = 1 and gives pop-up index 3.
        if (m_services[i]->productServiceID().toLongLong() == entry.toLongLong())
            return i + FirstServiceIndex;
    }
    // An entry whose service is no longer listed shows "None", but the entry stays in the map
    // until the row is changed.
    return 0;
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::setServiceIndexForRow(int index, int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QString key = QString::number(m_rows[row].rowID.toLongLong());
    // Index 3 maps to services()[1]. Any index outside the service range, including 0 and 1,
    // removes the entry.
    const int service = index - FirstServiceIndex;
    if (service < 0 || service >= m_services.size())
        m_preferenceData.remove(key);
    else
        m_preferenceData.insert(key, m_services[service]->productServiceID());
}

QList<ZVBRTimeAndBudgetServiceMappingTabViewController::Row>
ZVBRTimeAndBudgetServiceMappingTabViewController::categoryRows(const QString &optionsKey)
{
    QList<Row> rows;
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return rows;
    // Records in the cache list that are not GWCategory objects are skipped. The rows keep the
    // cache's order.
    for (const auto &record : context->optionsCache().objectsForKey(optionsKey)) {
        if (const auto category = std::dynamic_pointer_cast<GWCategory>(record))
            rows.append({category->categoryID(), category->name()});
    }
    return rows;
}

QStringList ZVBRTimeAndBudgetServiceMappingTabViewController::popUpTitles() const
{
    // The empty string at index 1 is the separator's title.
    QStringList titles {QStringLiteral("None"), QString()};
    for (const auto &service : m_services)
        titles.append(service->name());
    return titles;
}
