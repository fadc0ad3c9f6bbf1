/*
 * Flat five-column table of documents: type, title, date, status and amount. setDocuments builds
 * one cached Row per document inside a model reset, reading the documents' parties ahead in one
 * pass, and data() then serves those cached strings. refreshDocument rebuilds a single row, found
 * by its estimate, and signals the change. The accounting connector is fetched again on each
 * build, so a row shows what the connector reports at that moment.
 */
#include "ZVBRObjectiveDocumentsModel.h"

#include "CalendarDay.h"
#include "GWEstimate.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRDocument+ReadAhead.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"
#include "ZVKFReadSnapshot.h"

#include <QLocale>

ZVBRObjectiveDocumentsModel::ZVBRObjectiveDocumentsModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

QString ZVBRObjectiveDocumentsModel::titleForDocument(ZVBRDocument &document)
{
    const QString number = document.estimateNumber();
    const QString type = document.documentTypeDisplayString();
    // Example: type "Invoice" with number "1042" gives "Invoice - 1042"; without a number it gives
    // "Invoice" alone.
    return number.isEmpty() ? type : QStringLiteral("%1 - %2").arg(type, number);
}

void ZVBRObjectiveDocumentsModel::setDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    auto *plugin = ZVBRPluginServices::instance();
    // Without plugin services the icon is null, so sent documents show no decoration.
    m_accountingIcon = plugin ? plugin->accountingPluginIcon() : QIcon();
    const auto connector = ZVBRDocument::accountingConnector();
    beginResetModel();
    m_rows.clear();
    // Read each document once: its figures come from the database, the list's records a
    // list at a time.
    const ZVKFReadSnapshot snapshot;
    // Parties of all the documents are read in one pass before the rows are built one by one.
    zvbrReadPartiesOfDocuments(documents);
    for (const auto &document : documents)
        m_rows.append(rowFor(document, connector.get()));
    endResetModel();
}

ZVBRObjectiveDocumentsModel::Row
ZVBRObjectiveDocumentsModel::rowFor(const std::shared_ptr<ZVBRDocument> &document,
                                    ZVBRAccountingConnector *connector) const
{
    Row row;
    row.document = document;
    row.type = document->documentTypeDisplayString();
    row.title = titleForDocument(*document);
    row.toolTip = document->displayName();
    const QDateTime created = document->createDate();
    row.date = CalendarDay::shortText(created);
    row.status = document->statusDisplayString();
    // A supplier order's amount is what was paid for the goods: a cost.
    if (document->documentTypeCode() != ZVBRDocument::SupplierOrder || ZVBRLocalHelper::currentUserCanViewCosts())
        row.amount = document->totalString();
    // What the connector says it holds; a mark set by hand does not show here.
    row.sentToAccounting = connector && connector->sentStatusForEstimate(document->nativeEstimate());
    return row;
}

void ZVBRObjectiveDocumentsModel::refreshDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    // A document not in the list is ignored.
    const int row = rowOfDocument(document);
    if (row < 0)
        return;
    const auto connector = ZVBRDocument::accountingConnector();
    // Rebuilt from the row's stored document, and the whole row is reported changed from the first
    // column to the last.
    m_rows[row] = rowFor(m_rows.at(row).document, connector.get());
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

std::shared_ptr<ZVBRDocument> ZVBRObjectiveDocumentsModel::documentAt(int row) const
{
    // A row outside the list yields nullptr.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).document : nullptr;
}

int ZVBRObjectiveDocumentsModel::rowOfDocument(const std::shared_ptr<ZVBRDocument> &document) const
{
    // Rows are matched by estimate rather than by document pointer, so a document without an
    // estimate never matches.
    if (!document || !document->estimate())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).document->estimate() == document->estimate())
            return row;
    }
    return -1;
}

int ZVBRObjectiveDocumentsModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ZVBRObjectiveDocumentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZVBRObjectiveDocumentsModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and rows beyond the list give an empty QVariant.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    // Amounts are right-aligned and vertically centred.
    if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The connector's icon marks a document the accounting system holds.
    if (role == Qt::DecorationRole && index.column() == DocumentColumn && row.sentToAccounting)
        return m_accountingIcon;
    // The sent flag is answered for every column, not only the document column.
    if (role == AccountingStatusRole)
        return row.sentToAccounting;
    // The full name, for a title cut short by a narrow column.
    if (role == Qt::ToolTipRole)
        return row.toolTip;
    // All other roles get nothing, so only display text comes from the switch below.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TypeColumn:
        return row.type;
    case DocumentColumn:
        return row.title;
    case DateColumn:
        return row.date;
    case StatusColumn:
        return row.status;
    case AmountColumn:
        return row.amount;
    default:
        return {};
    }
}

QVariant ZVBRObjectiveDocumentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are given, as translatable titles.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TypeColumn:
        return tr("Type");
    case DocumentColumn:
        return tr("Document");
    case DateColumn:
        return tr("Date");
    case StatusColumn:
        return tr("Status");
    case AmountColumn:
        return tr("Amount");
    default:
        return {};
    }
}
