#include "ZVBRSalesPendingStockOutlineModel.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceContext.h"
#include "ZVKFReadSnapshot.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <algorithm>

namespace {
// The platform's status images: a red, amber or green light.
QIcon statusIcon(int status)
{
    static const QColor colours[]
        = {QColor(), QColor(0xd9, 0x3b, 0x30), QColor(0xf2, 0xb1, 0x1c), QColor(0x34, 0xb8, 0x4a)};
    if (status < 1 || status > 3)
        return {};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colours[status].darker(130));
    painter.setBrush(colours[status]);
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

ZVBRSalesPendingStockDocument readDocument(ZVBRDocument &document, bool &pending)
{
    ZVBRSalesPendingStockDocument row;
    row.estimateID = document.estimateID().toLongLong();
    row.documentTypeCode = document.documentTypeCode();
    row.createDate = document.createDate();
    row.name = document.valueForKey(QStringLiteral("name")).toString();
    row.primaryObjectiveName = document.primaryObjectiveName();
    pending = false;
    QList<int> statuses;
    for (const auto &line : document.lineItems()) {
        ZVBRSalesPendingStockLine lineRow;
        lineRow.lineItemID = line->lineItemID().toLongLong();
        lineRow.idCode = line->idCode();
        lineRow.name = line->valueForKey(QStringLiteral("name")).toString();
        lineRow.pendingQuantity = line->pendingQuantity();
        if (const auto product = line->productService())
            lineRow.unit = product->sellingUnit();
        lineRow.stockAvailabilityStatus = line->stockAvailabilityStatus();
        pending = pending || ZVBRSalesPendingStockOutlineModel::isPending(lineRow.pendingQuantity);
        statuses.append(lineRow.stockAvailabilityStatus);
        row.lineItems.append(lineRow);
    }
    // From the statuses just read: asking the document would read every line's again.
    row.stockAvailabilityStatus = int(document.stockAvailabilityStatus(statuses));
    return row;
}

// A line's availability asks for its warehouse, which a line and a document without one of
// their own take from their job, and a job without one is given the default warehouse then:
// for the jobs these documents will ask that of, that is done in one write, not one a job.
void storeJobWarehouses(const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    const QString warehouseKey = QStringLiteral("warehouseID");
    QList<std::shared_ptr<GWOpportunity>> jobs;
    QSet<qint64> seen;
    for (const auto &document : documents) {
        if (document->objectData().contains(warehouseKey))
            continue;
        const auto job = document->estimate() ? document->estimate()->opportunity() : nullptr;
        if (!job || !job->hasPrimaryKey() || seen.contains(job->primaryKey()))
            continue;
        const auto lines = document->lineItems();
        const bool asks = std::any_of(lines.cbegin(), lines.cend(), [&](const auto &line) {
            return !line->objectData().contains(warehouseKey) && line->units().sign() > 0
                && line->requiresStockControl();
        });
        if (!asks)
            continue;
        seen.insert(job->primaryKey());
        jobs.append(job);
    }
    zvbrStoreDefaultWarehouseIDs(jobs);
}

// The products of these documents' lines, each wrapped once a load with its data row read
// a thousand products to a statement: wrapping one on its own would read every product's
// row at once (the index of the scope held), which the first rows should not wait for.
void wrapProducts(DLPObjectContext &context, const QList<std::shared_ptr<ZVBRDocument>> &documents,
                  QSet<qint64> &wrapped)
{
    QList<std::shared_ptr<GWProductService>> products;
    for (const auto &document : documents) {
        for (const auto &line : document->estimate()->lineItems()) {
            auto product = line->productService();
            if (!product || !product->hasPrimaryKey() || wrapped.contains(product->primaryKey()))
                continue;
            wrapped.insert(product->primaryKey());
            products.append(std::move(product));
        }
    }
    constexpr qsizetype ProductsPerRead = 1000;
    for (qsizetype first = 0; first < products.size(); first += ProductsPerRead) {
        const auto some = products.mid(first, ProductsPerRead);
        const auto rows = ZVBRProductService::connectorMapIndexByProductKey(context, some);
        for (const auto &product : some)
            ZVBRProductService::initWithProductService(product, rows);
    }
}

// The documents the list reads, in its order, a step at a time. Without keys asked for:
// the invoices and sales orders, oldest first, found by their data rows and the estimates'
// dates without reading every document; each step's estimates are read together, so what
// is read of one of them (lines, data rows, jobs) is read for that step only.
class PendingCandidates
{
public:
    PendingCandidates(DLPObjectContext &context, const std::optional<QList<qint64>> &estimateIDs)
        : m_context(context)
    {
        if (estimateIDs) {
            for (const qint64 estimateID : *estimateIDs) {
                if (auto document = ZVBRDocument::initWithEstimateID(QVariant(estimateID)))
                    m_documents.append(document);
            }
            return;
        }
        if (const auto keys = oldestFirst())
            m_keys = *keys;
        else
            m_documents = allOldestFirst();
    }

    qsizetype size() const { return m_keys ? m_keys->size() : m_documents.size(); }
    bool atEnd() const { return m_position >= size(); }

    // Up to `count` more candidates; those of their documents that are not (or no longer)
    // invoices or sales orders are left out.
    QList<std::shared_ptr<ZVBRDocument>> next(qsizetype count)
    {
        if (!m_keys) {
            const auto documents = m_documents.mid(m_position, count);
            m_position += documents.size();
            return documents;
        }
        const QList<qint64> keys = m_keys->mid(m_position, count);
        m_position += keys.size();
        QVariantList bound;
        for (const qint64 key : keys)
            bound.append(QVariant::fromValue(key));
        QHash<qint64, std::shared_ptr<GWEstimate>> estimates;
        for (const auto &estimate : m_context.objects<GWEstimate>(
                 QStringLiteral("Estimate"), QStringLiteral("estimateID IN $keys"), {{QStringLiteral("keys"), bound}}))
            estimates.insert(estimate->primaryKey(), estimate);
        QList<std::shared_ptr<ZVBRDocument>> documents;
        for (const qint64 key : keys) {
            auto document = ZVBRDocument::initWithEstimate(estimates.value(key));
            if (document && (document->isInvoice() || document->isSalesOrder()))
                documents.append(std::move(document));
        }
        return documents;
    }

private:
    // Oldest first; documents made at the same moment keep the order they were made in.
    struct Keyed
    {
        QDateTime createDate;
        qint64 estimateID;
        bool operator<(const Keyed &other) const
        {
            return createDate != other.createDate ? createDate < other.createDate : estimateID < other.estimateID;
        }
    };

    // The keys of the estimates that may be invoices or sales orders, in the list's order;
    // std::nullopt where only reading every document tells (changes not saved yet).
    std::optional<QList<qint64>> oldestFirst()
    {
        const auto candidates
            = ZVBRDocument::estimateIDsThatMayHaveDocumentTypes({ZVBRDocument::Invoice, ZVBRDocument::SalesOrder});
        if (!candidates)
            return std::nullopt;
        const QSet<qint64> wanted(candidates->cbegin(), candidates->cend());
        const auto dates = m_context.storedValuesForEntityNamed(QStringLiteral("Estimate"),
                                                                {QStringLiteral("createDate")});
        if (!dates)
            return std::nullopt;
        QList<Keyed> keyed;
        keyed.reserve(wanted.size());
        for (const auto &stored : *dates) {
            if (wanted.contains(stored.primaryKey))
                keyed.append({stored.values.value(0).toDateTime(), stored.primaryKey});
        }
        std::sort(keyed.begin(), keyed.end());
        QList<qint64> keys;
        keys.reserve(keyed.size());
        for (const Keyed &entry : std::as_const(keyed))
            keys.append(entry.estimateID);
        return keys;
    }

    static QList<std::shared_ptr<ZVBRDocument>> allOldestFirst()
    {
        struct Document
        {
            Keyed key;
            std::shared_ptr<ZVBRDocument> document;
        };
        QList<Document> keyed;
        for (const auto &document : ZVBRDocument::allDocuments()) {
            if (document->isInvoice() || document->isSalesOrder())
                keyed.append({{document->createDate(), document->estimateID().toLongLong()}, document});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Document &a, const Document &b) { return a.key < b.key; });
        QList<std::shared_ptr<ZVBRDocument>> documents;
        for (const Document &entry : std::as_const(keyed))
            documents.append(entry.document);
        return documents;
    }

    DLPObjectContext &m_context;
    std::optional<QList<qint64>> m_keys;
    QList<std::shared_ptr<ZVBRDocument>> m_documents;
    qsizetype m_position = 0;
};
} // namespace

ZVBRSalesPendingStockDocuments
ZVBRSalesPendingStockOutlineModel::readDocuments(const std::optional<QList<qint64>> &estimateIDs,
                                                 const std::atomic<bool> *cancelled,
                                                 const BatchRead &batchRead)
{
    // Each document's lines, their products and stock are read for a step of documents at once.
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    const ZVKFReadSnapshot snapshot(context);
    const ZVBRProductService::ConnectorMapIndexScope products(*context);
    // The first step's products need the product-ID map: parsed while the candidates are read.
    ZVBRProductServiceContext::readMappingAhead(*context);
    PendingCandidates candidates(*context, estimateIDs);
    // A step of documents costs the same few statements however long it is. Until the first
    // rows are handed over the steps are short (a screenful, then doubling), so that those
    // rows wait for few documents they do not show; after that, and for a list no longer
    // than one step or one handed over only at its end, they are as long as the context's
    // batched reads.
    constexpr qsizetype FirstBatchSize = 25;
    constexpr qsizetype BatchSize = 250;
    constexpr qsizetype Step = 1000;
    const bool firstRowsEarly = batchRead && candidates.size() > Step;
    qsizetype step = firstRowsEarly ? FirstBatchSize : Step;
    qsizetype limit = FirstBatchSize;
    bool handedOver = false;
    QSet<qint64> wrappedProducts;
    ZVBRSalesPendingStockDocuments result;
    while (!candidates.atEnd()) {
        if (cancelled && cancelled->load())
            break;
        const QList<std::shared_ptr<ZVBRDocument>> documents = candidates.next(step);
        wrapProducts(*context, documents, wrappedProducts);
        storeJobWarehouses(documents);
        for (const auto &document : documents) {
            if (cancelled && cancelled->load())
                break;
            bool pending = false;
            ZVBRSalesPendingStockDocument row = readDocument(*document, pending);
            if (!estimateIDs && !pending)
                continue;
            result.append(row);
            if (batchRead && result.size() >= limit) {
                batchRead(result);
                result.clear();
                limit = BatchSize;
                handedOver = true;
            }
        }
        step = handedOver ? Step : std::min(step * 2, Step);
    }
    return result;
}

QString ZVBRSalesPendingStockOutlineModel::pendingText(const Decimal &pendingQuantity,
                                                      const QString &unit)
{
    return isPending(pendingQuantity)
        ? QStringLiteral("%1 pending").arg(ZVBRLocalHelper::quantityString(pendingQuantity, unit))
        : QString();
}

QString ZVBRSalesPendingStockOutlineModel::statusDescription(int status)
{
    switch (status) {
    case ZVBRLineItem::NoStock:
        return QStringLiteral("No stock available");
    case ZVBRLineItem::SomeStock:
        return QStringLiteral("Partially available");
    case ZVBRLineItem::EnoughStock:
        return QStringLiteral("Available");
    default:
        return QString();
    }
}

ZVBRSalesPendingStockOutlineModel::ZVBRSalesPendingStockOutlineModel(QObject *parent)
    : QAbstractItemModel(parent)
{ }

void ZVBRSalesPendingStockOutlineModel::setDocuments(
    const ZVBRSalesPendingStockDocuments &documents)
{
    beginResetModel();
    m_documents = documents;
    endResetModel();
}

int ZVBRSalesPendingStockOutlineModel::documentRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return index.internalId() == DocumentTag ? index.row() : int(index.internalId() - 1);
}

int ZVBRSalesPendingStockOutlineModel::lineRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == DocumentTag)
        return -1;
    return index.row();
}

QModelIndex ZVBRSalesPendingStockOutlineModel::indexOfDocument(qint64 estimateID) const
{
    for (int row = 0; row < m_documents.size(); ++row) {
        if (m_documents.at(row).estimateID == estimateID)
            return index(row, 0);
    }
    return {};
}

QModelIndex ZVBRSalesPendingStockOutlineModel::indexOfLine(qint64 lineItemID) const
{
    for (int row = 0; row < m_documents.size(); ++row) {
        const auto &lines = m_documents.at(row).lineItems;
        for (int line = 0; line < lines.size(); ++line) {
            if (lines.at(line).lineItemID == lineItemID)
                return index(line, 0, index(row, 0));
        }
    }
    return {};
}

QModelIndex ZVBRSalesPendingStockOutlineModel::index(int row, int column,
                                                     const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_documents.size() ? createIndex(row, column, DocumentTag) : QModelIndex();
    const int document = lineRow(parent) < 0 ? parent.row() : -1;
    if (document < 0 || document >= m_documents.size()
        || row >= m_documents.at(document).lineItems.size())
        return {};
    return createIndex(row, column, quintptr(document) + 1);
}

QModelIndex ZVBRSalesPendingStockOutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == DocumentTag)
        return {};
    return createIndex(int(child.internalId() - 1), 0, DocumentTag);
}

int ZVBRSalesPendingStockOutlineModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_documents.size());
    if (parent.column() != 0 || parent.internalId() != DocumentTag
        || parent.row() >= m_documents.size())
        return 0;
    return int(m_documents.at(parent.row()).lineItems.size());
}

int ZVBRSalesPendingStockOutlineModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool ZVBRSalesPendingStockOutlineModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant ZVBRSalesPendingStockOutlineModel::data(const QModelIndex &index, int role) const
{
    const int document = documentRow(index);
    if (document < 0 || document >= m_documents.size())
        return {};
    const ZVBRSalesPendingStockDocument &row = m_documents.at(document);
    const int line = lineRow(index);
    if (line >= row.lineItems.size())
        return {};
    const ZVBRSalesPendingStockLine *lineItem = line >= 0 ? &row.lineItems.at(line) : nullptr;
    const int status = lineItem ? lineItem->stockAvailabilityStatus : row.stockAvailabilityStatus;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateOrCodeColumn:
            if (lineItem)
                return lineItem->idCode;
            return CalendarDay::shortText(row.createDate);
        case NameColumn:
            return lineItem ? lineItem->name : row.name;
        case DetailColumn:
            return lineItem ? pendingText(lineItem->pendingQuantity, lineItem->unit) : row.primaryObjectiveName;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == DateOrCodeColumn && m_showsAvailability) {
            const QIcon icon = statusIcon(status);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        return {};
    case Qt::ToolTipRole:
        if (index.column() == DateOrCodeColumn && m_showsAvailability) {
            const QString description = statusDescription(status);
            return description.isEmpty() ? QVariant() : QVariant(description);
        }
        return {};
    case StockAvailabilityStatusRole:
        return status;
    default:
        return {};
    }
}

QVariant ZVBRSalesPendingStockOutlineModel::headerData(int section, Qt::Orientation orientation,
                                                       int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateOrCodeColumn:
        return QStringLiteral("Date / Code");
    case NameColumn:
        return QStringLiteral("Name");
    case DetailColumn:
        return QStringLiteral("Job / Pending");
    }
    return {};
}
