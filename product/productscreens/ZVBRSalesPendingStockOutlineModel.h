#pragma once

#include "Decimal.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

// The invoices and sales orders still waiting for stock, as plain values read on the list's
// worker, so that the window thread never computes a pending quantity or a stock figure
// while the list loads.
struct ZVBRSalesPendingStockLine
{
    qint64 lineItemID = 0;
    QString idCode;
    QString name;
    Decimal pendingQuantity;
    QString unit; // the product's selling unit; empty for a line without a product
    int stockAvailabilityStatus = 0;
};

struct ZVBRSalesPendingStockDocument
{
    qint64 estimateID = 0;
    unsigned documentTypeCode = 0;
    QDateTime createDate;
    QString name;
    QString primaryObjectiveName;
    int stockAvailabilityStatus = 0;
    QList<ZVBRSalesPendingStockLine> lineItems; // all of them, pending or not, in line order
};

using ZVBRSalesPendingStockDocuments = QList<ZVBRSalesPendingStockDocument>;
Q_DECLARE_METATYPE(ZVBRSalesPendingStockDocuments)

// The outline of those documents, each opening onto its lines. A row's cells are the
// three text fields of the list's cell: column 0 the date (a document) or the product code
// (a line) beside the stock-availability image, column 1 the name, column 2 the job (a
// document) or what is still pending (a line).
class ZVBRSalesPendingStockOutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { DateOrCodeColumn = 0, NameColumn = 1, DetailColumn = 2, ColumnCount = 3 };
    // The availability status (0 to 3) under this role, its description as tool tip.
    static constexpr int StockAvailabilityStatusRole = Qt::UserRole + 1;

    // Reads through the object context of the current thread. Without `estimateIDs`: every
    // invoice and sales order with a line still pending, oldest first. With them: those
    // documents as they are now, in that order, whatever they still hold pending (those gone
    // since are left out). Returns what was read so far when `cancelled` turns true. With
    // `batchRead`, the rows go to it in that order a batch at a time as they are read (the
    // first after a screenful), and the result holds only the rows not handed over yet.
    using BatchRead = std::function<void(const ZVBRSalesPendingStockDocuments &)>;
    static ZVBRSalesPendingStockDocuments
    readDocuments(const std::optional<QList<qint64>> &estimateIDs,
                  const std::atomic<bool> *cancelled = nullptr, const BatchRead &batchRead = {});
    // Whether an invoice or sales order with a line of that pending quantity is listed.
    static bool isPending(const Decimal &pendingQuantity) { return pendingQuantity.sign() > 0; }
    // "3 pending" ("2.5 kg pending" with a unit) for a line with something pending, else empty.
    static QString pendingText(const Decimal &pendingQuantity, const QString &unit = QString());
    // The image's description for a status: empty for 0 and for unknown values (no image).
    static QString statusDescription(int status);

    explicit ZVBRSalesPendingStockOutlineModel(QObject *parent = nullptr);

    const ZVBRSalesPendingStockDocuments &documents() const { return m_documents; }
    void setDocuments(const ZVBRSalesPendingStockDocuments &documents);
    // The summary twin shows no availability images.
    void setShowsAvailability(bool shows) { m_showsAvailability = shows; }

    // -1 for an index that is not a document row (or a line's document row for a line).
    int documentRow(const QModelIndex &index) const;
    // -1 for a document row or an invalid index.
    int lineRow(const QModelIndex &index) const;
    QModelIndex indexOfDocument(qint64 estimateID) const;
    QModelIndex indexOfLine(qint64 lineItemID) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    static constexpr quintptr DocumentTag = 0; // internal id of a document row
    ZVBRSalesPendingStockDocuments m_documents;
    bool m_showsAvailability = true;
};
