#pragma once

#include "Decimal.h"

#include <QAbstractTableModel>
#include <QVariantMap>
#include <optional>
#include <QStringList>
#include <memory>

class ZVBRProductService;
class ZVBRStocktake;

// The lines of a stocktake's count sheet: one row per product shown, with its location and
// present stock at the stocktake's warehouse, the snapshot, the count typed and the variance.
// Only the count is edited, and only while the stocktake is active.
class ZVBRStocktakeSheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ZVBRStocktakeSheetModel(std::shared_ptr<ZVBRStocktake> stocktake, QObject *parent = nullptr);

    // Column identifiers in order: "idCode", "name", "location", "current" (active only),
    // "snapshot", "counted", "variance".
    const QStringList &identifiers() const { return m_identifiers; }
    int columnWithIdentifier(const QString &identifier) const { return int(m_identifiers.indexOf(identifier)); }
    void setProducts(const QList<std::shared_ptr<ZVBRProductService>> &products);
    const QList<std::shared_ptr<ZVBRProductService>> &products() const { return m_products; }
    // A line's quantity ("snapshot", "counted"); nullopt when the line has none.
    static std::optional<Decimal> lineQuantity(const QVariantMap &line, const QString &key);
    // The text a cell shows.
    QString text(int row, const QString &identifier) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A count: an exact number (an empty text removes the count); anything else is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<ZVBRStocktake> m_stocktake;
    QList<std::shared_ptr<ZVBRProductService>> m_products;
    QStringList m_identifiers;
};
