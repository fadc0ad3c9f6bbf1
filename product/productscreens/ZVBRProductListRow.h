#pragma once

#include "Decimal.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <optional>

// One product of a paged list as plain values, read on the list's worker from its own
// connection: the main thread filters, pages and shows these without touching a record.
struct ZVBRProductListRow
{
    qint64 productServiceID = 0;
    QString searchText; // name, code and details folded for case- and accent-blind search
    std::optional<qint64> supplierOrgID;
    std::optional<qint64> productGroupingID;
    QVariantMap stockData;     // warehouse ID text → quantity
    QVariantMap thresholdData; // warehouse ID text → threshold
    Decimal totalStockQuantity;
    Decimal thresholdQuantity; // the sum over all warehouses
    std::optional<Decimal> convertedBuyPrice;
    std::optional<Decimal> convertedSalePrice;
    // Empty while the figure above is in the currency the list asked for; else the product's
    // own currency, which has no rate to convert it: shown in it, never read as another.
    QString buyPriceCurrencyCode;
    QString salePriceCurrencyCode;
    QVariantMap values; // key path → value, for the list's plain columns

    // The quantity at the warehouse (none: the total).
    Decimal stockQuantity(const std::optional<qint64> &warehouseID) const;
    // That warehouse's threshold (none: the total); nullopt when the warehouse has none.
    std::optional<Decimal> threshold(const std::optional<qint64> &warehouseID) const;

    // Lower case, accents dropped: what the search compares.
    static QString foldedForSearch(const QString &text);
};

using ZVBRProductListRows = QList<ZVBRProductListRow>;
Q_DECLARE_METATYPE(ZVBRProductListRows)
