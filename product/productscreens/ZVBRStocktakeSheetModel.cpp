/*
 * A table model behind the count sheet. It shows a product list set from outside, and reads each
 * cell from the stocktake's data map, keyed by product ID as text, where each line is a map
 * holding "snapshot" and "counted". An edit to the counted column is written straight into the
 * stocktake, and the cell reads it back from there. The column list is fixed at construction and
 * loses "current" for a finalised stocktake, so columns are found by identifier rather than by a
 * fixed position.
 */
#include "ZVBRStocktakeSheetModel.h"

#include "NumberReader.h"
#include "ZVBRFigureCellDelegate.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRStocktake.h"

namespace {
// A missing or null value gives no quantity. A stored Decimal is taken as it is, and anything else
// is parsed from its text, so unreadable text also gives no quantity.
std::optional<Decimal> decimalOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    return Decimal::fromString(value.toString());
}
} // namespace

std::optional<Decimal> ZVBRStocktakeSheetModel::lineQuantity(const QVariantMap &line, const QString &key)
{
    // This is static so the edit controller's filter can read a line's snapshot without a model.
    return decimalOf(line.value(key));
}

ZVBRStocktakeSheetModel::ZVBRStocktakeSheetModel(std::shared_ptr<ZVBRStocktake> stocktake, QObject *parent)
    : QAbstractTableModel(parent)
    , m_stocktake(std::move(stocktake))
{
    m_identifiers = {QStringLiteral("idCode"), QStringLiteral("name"), QStringLiteral("location"),
                     QStringLiteral("current"), QStringLiteral("snapshot"), QStringLiteral("counted"),
                     QStringLiteral("variance")};
    // Present stock means nothing once the sheet is closed.
    if (m_stocktake->isFinalised())
        m_identifiers.removeAll(QStringLiteral("current"));
}

void ZVBRStocktakeSheetModel::setProducts(const QList<std::shared_ptr<ZVBRProductService>> &products)
{
    // A full reset, because the filter can remove or add rows anywhere in the list.
    beginResetModel();
    m_products = products;
    endResetModel();
}

QString ZVBRStocktakeSheetModel::text(int row, const QString &identifier) const
{
    // A row outside the product list gives empty text rather than an out-of-range read.
    if (row < 0 || row >= m_products.size())
        return {};
    const ZVBRProductService &product = *m_products.at(row);
    const QVariant warehouseID = m_stocktake->warehouseID() ? QVariant(*m_stocktake->warehouseID()) : QVariant();
    // The line is read afresh from the stocktake on each call, so a count stored through setData
    // shows at once.
    const QVariantMap line = m_stocktake->stocktakeData().value(product.productServiceID().toString()).toMap();
    if (identifier == QLatin1String("location"))
        return product.warehouseLocationForWarehouseID(warehouseID);
    // Current stock is read live from the product at the stocktake's warehouse, not from the
    // sheet.
    if (identifier == QLatin1String("current"))
        return product.stockQuantityAtWarehouseID(warehouseID).toString();
    if (identifier == QLatin1String("snapshot") || identifier == QLatin1String("counted")) {
        const auto value = decimalOf(line.value(identifier));
        return value ? value->toString() : QString();
    }
    if (identifier == QLatin1String("variance")) {
        // Variance is counted minus snapshot, with a missing snapshot taken as zero. For example,
        // counted 8 against a snapshot of 10 gives -2. A line with no count shows no variance.
        const auto counted = decimalOf(line.value(QStringLiteral("counted")));
        if (!counted)
            return {};
        return (*counted - decimalOf(line.value(QStringLiteral("snapshot"))).value_or(Decimal())).toString();
    }
    // Other columns, such as idCode and name, are read from the product by key.
    return product.valueForKey(identifier).toString();
}

int ZVBRStocktakeSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

int ZVBRStocktakeSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_identifiers.size());
}

QVariant ZVBRStocktakeSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_identifiers.size())
        return {};
    const QString &identifier = m_identifiers.at(index.column());
    // Counts show as quantities of the product's unit; a count is edited as the bare number.
    if (role == Qt::DisplayRole && index.row() < m_products.size()
        && index.column() > columnWithIdentifier(QStringLiteral("location"))) {
        const QString plain = text(index.row(), identifier);
        if (plain.isEmpty())
            return plain;
        return ZVBRLocalHelper::quantityString(Decimal::fromString(plain),
                                               m_products.at(index.row())->sellingUnit());
    }
    if (role == ZVBRFigureCellDelegate::FigureRole && identifier == QLatin1String("counted")
        && index.row() < m_products.size() && !m_stocktake->isFinalised()) {
        // A count emptied is no count yet.
        return QVariant::fromValue(ZVBRFigureCellDelegate::Figure {
            Decimal::fromString(text(index.row(), identifier)), NumberReader(), true});
    }
    // The editor gets the count as plain number text, or an empty string when there is no count.
    if (role == Qt::EditRole && identifier == QLatin1String("counted")) {
        const auto counted = Decimal::fromString(text(index.row(), identifier));
        return counted ? NumberReader::plainText(*counted) : QString();
    }
    // For the columns not handled above, display and edit both show the plain text.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), identifier);
    // The same columns after location that show as quantities are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= columnWithIdentifier(QStringLiteral("location")) + 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool ZVBRStocktakeSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only an EditRole write to the counted column of a listed product on an unfinalised stocktake
    // is accepted.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_products.size()
        || m_identifiers.value(index.column()) != QLatin1String("counted") || m_stocktake->isFinalised())
        return false;
    // The count's cell hands over the number read (nothing for a count emptied), and tells
    // what it refuses; text set by a caller is read as the cell reads it.
    std::optional<Decimal> counted;
    // A Decimal is taken as it is. An invalid QVariant leaves counted empty, which clears the
    // count. Text is read by NumberReader, and refused text leaves the stored count unchanged.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        counted = value.value<Decimal>();
    else if (value.isValid() && !NumberReader().readField(value.toString(), &counted))
        return false; // not a number: the count stays as it was
    m_stocktake->setCountedQuantity(m_products.at(index.row())->productServiceID(), counted);
    // The change notice runs from the counted cell to the last column, because the variance shown
    // beside it depends on the count.
    emit dataChanged(index, this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags ZVBRStocktakeSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the counted column is editable, and only while the stocktake is not finalised.
    if (m_identifiers.value(index.column()) == QLatin1String("counted") && !m_stocktake->isFinalised())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ZVBRStocktakeSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections past the last column fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_identifiers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QHash<QString, QString> titles {
        {QStringLiteral("idCode"), QStringLiteral("Product Code")}, {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("location"), QStringLiteral("Location")}, {QStringLiteral("current"), QStringLiteral("Current")},
        {QStringLiteral("snapshot"), QStringLiteral("Snapshot")}, {QStringLiteral("counted"), QStringLiteral("Counted")},
        {QStringLiteral("variance"), QStringLiteral("Variance")}};
    // Titles are looked up by identifier, so they stay right when "current" is removed.
    return titles.value(m_identifiers.at(section));
}
