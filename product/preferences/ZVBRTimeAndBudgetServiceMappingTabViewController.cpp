#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

#include "DLPObjectContext.h"
#include "DLPOptionsCache.h"
#include "GWCategory.h"
#include "MCUserDefaults.h"
#include "ViewController+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRProductService.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {
constexpr qint64 ServiceTypeCode = 3;
constexpr int FirstServiceIndex = 2;
} // namespace

class ZVBRTimeAndBudgetServiceMappingTabViewController::Model : public QAbstractTableModel
{
public:
    explicit Model(ZVBRTimeAndBudgetServiceMappingTabViewController *tab)
        : QAbstractTableModel(tab)
        , m_tab(tab)
    {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_tab->m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Name") : QStringLiteral("Service");
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 1)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_tab->m_rows.size())
            return {};
        if (index.column() == 0)
            return role == Qt::DisplayRole ? QVariant(m_tab->m_rows[index.row()].name) : QVariant();
        const std::optional<int> chosen = m_tab->serviceIndexForRow(index.row());
        if (role == Qt::EditRole)
            return chosen ? QVariant(*chosen) : QVariant();
        if (role == Qt::DisplayRole)
            return chosen ? m_tab->popUpTitles().value(*chosen) : QString();
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 1)
            return false;
        m_tab->setServiceIndexForRow(value.toInt(), index.row());
        emit dataChanged(index, index);
        return true;
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ZVBRTimeAndBudgetServiceMappingTabViewController *m_tab;
};

// The service column's pop-up: "None", a separator, the services.
class ZVBRTimeAndBudgetServiceMappingTabViewController::Delegate : public QStyledItemDelegate
{
public:
    Delegate(ZVBRTimeAndBudgetServiceMappingTabViewController *tab, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_tab(tab)
    {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *popUp = new QComboBox(parent);
        const QStringList titles = m_tab->popUpTitles();
        for (int i = 0; i < titles.size(); ++i) {
            if (i == 1)
                popUp->insertSeparator(1);
            else
                popUp->addItem(titles[i]);
        }
        return popUp;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant chosen = index.data(Qt::EditRole);
        static_cast<QComboBox *>(editor)->setCurrentIndex(chosen.isValid() ? chosen.toInt() : 0);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentIndex(), Qt::EditRole);
    }

private:
    ZVBRTimeAndBudgetServiceMappingTabViewController *m_tab;
};

ZVBRTimeAndBudgetServiceMappingTabViewController::ZVBRTimeAndBudgetServiceMappingTabViewController(const QString &defaultsKey)
    : m_defaultsKey(defaultsKey)
{
    zvbrInitFromNIB(*this);
    m_model = new Model(this);
}

ZVBRTimeAndBudgetServiceMappingTabViewController::~ZVBRTimeAndBudgetServiceMappingTabViewController() = default;

QTableView *ZVBRTimeAndBudgetServiceMappingTabViewController::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::viewDidLoad()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    m_preferenceData = defaults ? defaults->dictionaryForKey(m_defaultsKey) : QVariantMap();
    m_services.clear();
    for (const auto &product : ZVBRProductService::allProductServices()) {
        if (product->typeCode() == ServiceTypeCode)
            m_services.append(product);
    }
    m_rows = loadRows();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    table->setModel(m_model);
    table->setItemDelegateForColumn(1, new Delegate(this, table));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_model->reload();
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::viewDidDisappear()
{
    if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults())
        defaults->setDictionary(m_preferenceData, m_defaultsKey);
}

std::optional<int> ZVBRTimeAndBudgetServiceMappingTabViewController::serviceIndexForRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    const QVariant entry = m_preferenceData.value(QString::number(m_rows[row].rowID.toLongLong()));
    if (!entry.isValid() || entry.isNull())
        return std::nullopt;
    for (int i = 0; i < m_services.size(); ++i) {
        if (m_services[i]->productServiceID().toLongLong() == entry.toLongLong())
            return i + FirstServiceIndex;
    }
    return 0;
}

void ZVBRTimeAndBudgetServiceMappingTabViewController::setServiceIndexForRow(int index, int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QString key = QString::number(m_rows[row].rowID.toLongLong());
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
    for (const auto &record : context->optionsCache().objectsForKey(optionsKey)) {
        if (const auto category = std::dynamic_pointer_cast<GWCategory>(record))
            rows.append({category->categoryID(), category->name()});
    }
    return rows;
}

QStringList ZVBRTimeAndBudgetServiceMappingTabViewController::popUpTitles() const
{
    QStringList titles{QStringLiteral("None"), QString()};
    for (const auto &service : m_services)
        titles.append(service->name());
    return titles;
}
