#include "ZVBRLineItemSerialNumbersEditViewController.h"

#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRLineItem.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

ZVBRLineItemSerialNumbersEditViewController::ZVBRLineItemSerialNumbersEditViewController(
    std::shared_ptr<ZVBRLineItem> lineItem)
    : m_lineItem(std::move(lineItem))
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Serial Numbers"));
}

std::shared_ptr<ZVBRLineItemSerialNumbersEditViewController>
ZVBRLineItemSerialNumbersEditViewController::initForLineItem(std::shared_ptr<ZVBRLineItem> lineItem)
{
    return std::make_shared<ZVBRLineItemSerialNumbersEditViewController>(std::move(lineItem));
}

void ZVBRLineItemSerialNumbersEditViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_tableView = outlet<QTableWidget>(QStringLiteral("tableView"));
    auto *addButton = outlet<QToolButton>(QStringLiteral("addButton"));
    auto *removeButton = outlet<QToolButton>(QStringLiteral("removeButton"));
    connect(addButton, &QToolButton::clicked, this, [this] { tableControlAction(AddSegment); });
    connect(removeButton, &QToolButton::clicked, this,
            [this] { tableControlAction(RemoveSegment); });
    m_tableView->setColumnCount(2);
    const QStringList keys {QString::fromLatin1(SerialNumberKey), QString::fromLatin1(CommentKey)};
    const QStringList titles {QStringLiteral("Serial Number"), QStringLiteral("Comment")};
    for (int column = 0; column < 2; ++column) {
        auto *header = new QTableWidgetItem(titles.at(column));
        header->setData(Qt::UserRole, keys.at(column));
        m_tableView->setHorizontalHeaderItem(column, header);
    }
    zvbrShareColumnWidths(m_tableView);
    connect(m_tableView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading)
            setObjectValue(item->text(), item->column(), item->row());
    });
    m_tableData = m_lineItem ? m_lineItem->serialNumberData() : QVariantList();
    reloadData();
}

QString ZVBRLineItemSerialNumbersEditViewController::keyForColumn(int column) const
{
    // Each column's header item carries the key it edits.
    QTableWidgetItem *header = m_tableView ? m_tableView->horizontalHeaderItem(column) : nullptr;
    return header ? header->data(Qt::UserRole).toString() : QString();
}

void ZVBRLineItemSerialNumbersEditViewController::reloadData()
{
    if (!m_tableView)
        return;
    m_reloading = true;
    m_tableView->setRowCount(int(m_tableData.size()));
    for (int row = 0; row < m_tableData.size(); ++row) {
        const QVariantMap entry = m_tableData.at(row).toMap();
        for (int column = 0; column < m_tableView->columnCount(); ++column)
            m_tableView->setItem(
                row, column, new QTableWidgetItem(entry.value(keyForColumn(column)).toString()));
    }
    m_reloading = false;
}

void ZVBRLineItemSerialNumbersEditViewController::tableControlAction(int segment)
{
    loadViewIfNeeded();
    if (segment == AddSegment) {
        m_tableData.append(QVariantMap());
    } else if (segment == RemoveSegment) {
        QList<int> rows;
        for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
            rows.append(index.row());
        if (rows.isEmpty())
            return;
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows)
            m_tableData.removeAt(row);
        m_lineItem->setSerialNumberData(m_tableData);
    }
    reloadData();
}

void ZVBRLineItemSerialNumbersEditViewController::setObjectValue(const QString &value, int column,
                                                                 int row)
{
    if (row < 0 || row >= m_tableData.size() || !m_lineItem)
        return;
    const QString key = keyForColumn(column);
    if (key.isEmpty())
        return;
    QVariantMap entry = m_tableData.at(row).toMap();
    if (value.isEmpty())
        entry.remove(key);
    else
        entry.insert(key, value);
    m_tableData[row] = entry;
    m_lineItem->setSerialNumberData(m_tableData);
}

QTableWidget *ZVBRLineItemSerialNumbersEditViewController::tableView() const
{
    return m_tableView;
}
