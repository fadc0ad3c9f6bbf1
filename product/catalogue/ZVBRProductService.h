#pragma once

#include "Decimal.h"
#include "KeyValueCoding.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPObjectContext;
class GWConnectorMap;
class GWLargeData;
class GWOrganization;
class GWProductService;
class GWResourceLargeData;
class ZVBRLineItem;
class ZVBRLineItemGrouping;
class ZVBRNumberFormatter;
class ZVBRProductGrouping;
class ZVBRProductServiceSelectionHandler;
class ZVBRProductServiceSelector;

// The plug-in's view of one product or service of the host catalogue: the host fields pass
// straight through to the host record; units, prices, markups, breakpoints, components,
// supplier data, groupings and stock live in one data dictionary per product, kept as JSON
// in the foreign-database field of a standalone connector-map row ("Product", the product
// ID in the foreign ID). The user default "ZVBRProductServiceData" maps product IDs to the
// keys of their rows.
//
// Wrappers are made on demand and each holds its own copy of the dictionary; every setter
// writes the whole dictionary back into the row at once (the row reaches the database with
// the next save of the object context). Of two wrappers over one product the last writer wins.
//
// Threads: a wrapper belongs to the thread of its host record's object context and works
// through that context (fetches, settings, currencies, warehouses). A worker thread opens
// its own context, fetches with allProductServices(context) or wraps records of that
// context, reads plain values and hands them back to the main thread.
class ZVBRProductService : public KeyValueCoding, public std::enable_shared_from_this<ZVBRProductService>
{
public:
    static constexpr const char *ProductEntityType = "Product";
    static constexpr const char *PermissionMessage
        = "You do not have permission to edit products.\nPlease consult your database administrator.";
    static constexpr const char *DefaultUnit = "ea";
    // Posted on the main thread once products were added, updated in bulk or removed, for the
    // lists that hold a copy of the catalogue.
    static constexpr const char *CatalogueDidChangeNotification = "ZVBRProductCatalogueDidChangeNotification";
    static void postCatalogueDidChange();

    // ---- Making wrappers ----
    // nullptr for no host record, or when the product's connector-map row cannot be saved
    // (reported once).
    static std::shared_ptr<ZVBRProductService> initWithProductService(const std::shared_ptr<GWProductService> &product);
    // The product connector-map rows of a context read in one fetch, for wrapping many
    // products without a read each: by row key, and the last row of each product key.
    struct ConnectorMapIndex
    {
        QHash<qint64, std::shared_ptr<GWConnectorMap>> byID;
        QHash<QString, std::shared_ptr<GWConnectorMap>> byProductKey;
    };
    static ConnectorMapIndex connectorMapIndex(DLPObjectContext &context);
    // The rows of these products only (by the product-ID map), in one fetch: for a list that
    // wraps a step of the catalogue at a time. Only byID is filled.
    static ConnectorMapIndex connectorMapIndex(DLPObjectContext &context,
                                               const QList<std::shared_ptr<GWProductService>> &products);
    // The rows of these products as the whole index holds them, found by the product-ID map
    // and, for the products it does not point at their row (entries missing from it or not
    // read again since), by their product key: for a list that wraps a step of products.
    static ConnectorMapIndex connectorMapIndexByProductKey(DLPObjectContext &context,
                                                           const QList<std::shared_ptr<GWProductService>> &products);
    // As above, finding the row in `rows` first; a product the index does not know is
    // looked up as usual.
    static std::shared_ptr<ZVBRProductService> initWithProductService(const std::shared_ptr<GWProductService> &product,
                                                                      const ConnectorMapIndex &rows);
    // While one is held on a thread, products of the context wrapped there without an index
    // of their own find their rows in one index read at the first wrap: a list that asks a
    // product of every line (stock, pending quantities) then reads no row per line. Hold it
    // for one reading of a list; rows made meanwhile are looked up as usual. A product
    // wrapped again while it is held (every line of it asking) is given the wrapper made
    // first rather than its data read anew: hold it only where nothing is changed.
    class ConnectorMapIndexScope
    {
    public:
        explicit ConnectorMapIndexScope(DLPObjectContext &context);
        ~ConnectorMapIndexScope();
        ConnectorMapIndexScope(const ConnectorMapIndexScope &) = delete;
        ConnectorMapIndexScope &operator=(const ConnectorMapIndexScope &) = delete;
        // The index of the scope held for the context on this thread (read now if not yet).
        static const ConnectorMapIndex *held(DLPObjectContext &context);

    private:
        friend class ZVBRProductService;
        static ConnectorMapIndexScope *heldScope(DLPObjectContext &context);
        DLPObjectContext &m_context;
        std::optional<ConnectorMapIndex> m_index;
        QHash<qint64, std::shared_ptr<ZVBRProductService>> m_wrappers;
        ConnectorMapIndexScope *m_outer;
    };
    // The host product with that key in the context (the signed-in one when none is given);
    // nullptr for an invalid ID or no such product.
    static std::shared_ptr<ZVBRProductService> initWithProductServiceID(const QVariant &productServiceID,
                                                                        DLPObjectContext *context = nullptr);

    // Every host product of the context (the signed-in one when none), wrapped, by name.
    static QList<std::shared_ptr<ZVBRProductService>> allProductServices(DLPObjectContext *context = nullptr);
    // The host products of the context in the order of allProductServices, not wrapped yet:
    // for a list that shows its first rows before the rest of the catalogue is read.
    static QList<std::shared_ptr<GWProductService>> productRecordsByName(DLPObjectContext &context);
    // The same order fetched a step at a time: worked out from the products' keys and names
    // alone, so that a list's first rows wait for their own products, not for the catalogue.
    // Over a context with unsaved product changes the catalogue is fetched whole, as above.
    class RecordsByName
    {
    public:
        explicit RecordsByName(DLPObjectContext &context);
        qsizetype size() const { return m_records ? m_records->size() : m_keys.size(); }
        // Those from `first` on, `count` at most, in one fetch; a product deleted since the
        // order was read is left out.
        QList<std::shared_ptr<GWProductService>> records(qsizetype first, qsizetype count) const;

    private:
        DLPObjectContext &m_context;
        QList<qint64> m_keys;
        std::optional<QList<std::shared_ptr<GWProductService>>> m_records;
    };
    // Those of allProductServices whose primary grouping is `groupingID`.
    static QList<std::shared_ptr<ZVBRProductService>> productsForProductGroupingID(const QVariant &groupingID,
                                                                                   DLPObjectContext *context = nullptr);
    // A new saved product (type code 2), wrapped; nullptr after the permission alert when
    // the user may not edit products, or when it cannot be saved (reported).
    static std::shared_ptr<ZVBRProductService> newProductService();
    // For making thousands at once (the CSV import): a new product as newProductService()
    // makes it, but neither it nor its data row is saved yet, so no save is paid a product.
    // Its setters work as usual; saveNewProductServices() gives a run of them their keys.
    static std::shared_ptr<ZVBRProductService> newUnsavedProductService();
    // Saves the context, then ties each new product's data row to the product's key and
    // enters it in the product-ID map, all in one transaction: a failure stores none of it
    // (the products then leave the context) and gives the error.
    static bool saveNewProductServices(DLPObjectContext &context,
                                       const QList<std::shared_ptr<ZVBRProductService>> &products,
                                       QString *error = nullptr);
    static void showPermissionAlert();
    // The product chooser for the handler (not owned; it must outlive the dialog), with no
    // predicate, as a window; the completion gets the close result. The open chooser, or
    // nullptr when none is installed.
    static std::shared_ptr<ZVBRProductServiceSelector>
    showProductSelectionDialogWithHandler(ZVBRProductServiceSelectionHandler *handler,
                                          const std::function<void(qint64)> &completion = {});
    // How the chooser and the editor are opened: the product screens install them at class
    // registration (the model never names a screen); without them the calls log and do nothing.
    using SelectionPresenter = std::function<std::shared_ptr<ZVBRProductServiceSelector>(
        ZVBRProductServiceSelectionHandler *, const std::function<void(qint64)> &completion)>;
    using EditorPresenter = std::function<void(const std::shared_ptr<ZVBRProductService> &, const QString &identifier,
                                               const std::function<void(qint64)> &completion)>;
    static void setSelectionPresenter(SelectionPresenter presenter);
    static void setEditorPresenter(EditorPresenter presenter);

    ~ZVBRProductService() override;
    ZVBRProductService(const ZVBRProductService &) = delete;
    ZVBRProductService &operator=(const ZVBRProductService &) = delete;

    // ---- The record ----
    std::shared_ptr<GWProductService> productService() const { return m_productService; }
    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    const QVariantMap &objectData() const { return m_objectData; }
    // Whether the signed-in user could edit products when the wrapper was made.
    bool isEditable() const { return m_isEditable; }
    // The context of the host record.
    DLPObjectContext *objectContext() const;

    // Writes the keys changed since the row was read or last written into the row (not saved
    // to the database), over the row as stored when it is saved; under a WriteBatch, when the
    // batch ends.
    bool saveToConnectorMap();
    // Puts back, when called, what this copy holds of its row now: for an action that changes
    // the copy and may be rolled back, which puts the row itself back as it was.
    std::function<void()> heldDataRestorer();
    // While one lives, setters change the data dictionary only, and the row is written once
    // when the outermost ends: for code that sets many values in a row, which would otherwise
    // turn the whole dictionary into JSON once a value.
    class WriteBatch
    {
    public:
        explicit WriteBatch(ZVBRProductService &product);
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;

    private:
        ZVBRProductService &m_product;
    };
    // Refused with the permission alert when not editable. Otherwise removes the mapping
    // entry, deletes the row and the host product and saves the context, as one action; when
    // the database refuses, the user is told, nothing of it is stored or left pending and the
    // product reads as stored (false).
    [[nodiscard]] bool deleteProductService();
    void showEditDialog();
    // The product editor for this product as a window, on the given tab; without the right
    // to edit, the permission alert and the completion with 0.
    void showEditDialogWithTabViewIdentifier(const QString &identifier,
                                             const std::function<void(qint64)> &completion = {});
    void showPermissionAlertForProduct() const { showPermissionAlert(); }

    // ---- Host fields (no save of their own) ----
    QVariant productServiceID() const;
    qint64 typeCode() const;
    void setTypeCode(qint64 code);
    bool isProduct() const;
    bool isService() const;
    QString name() const;
    void setName(const QString &name);
    QString details() const;
    void setDetails(const QString &details);
    QString idCode() const;
    void setIdCode(const QString &code);
    QString modelCode() const;
    void setModelCode(const QString &code);
    QString sku() const;
    void setSku(const QString &sku);
    QString upc() const;
    void setUpc(const QString &upc);
    Decimal units() const;
    void setUnits(const Decimal &units);
    // extra1 … extra5.
    QString extra(int number) const;
    void setExtra(int number, const QString &value);
    QDateTime extraDate1() const;
    void setExtraDate1(const QDateTime &date);
    std::shared_ptr<GWResourceLargeData> image() const;
    void setImage(const std::shared_ptr<GWResourceLargeData> &image);
    // A null image when there is none or its data is not an image.
    QImage imageObject() const;
    // A new image record holding the image's data; a null image clears the image.
    void setImageObject(const QImage &image);
    // The plain text of the host comment; setting inserts a new comment record.
    QString comment() const;
    void setComment(const QString &comment);

    // ---- Units ----
    QString buyingUnit() const;
    void setBuyingUnit(const QString &unit);
    QString sellingUnit() const;
    void setSellingUnit(const QString &unit);
    // Selling units per buying unit: 1 when unset and always for a built product.
    Decimal unitConversionValue() const;
    // nullopt, 0 or less removes the stored value.
    void setUnitConversionValue(const std::optional<Decimal> &value);
    bool isTimeBased() const;

    // ---- Flags and plain fields ----
    bool canBeBought() const;
    bool isBought() const;
    void setIsBought(bool bought);
    // The buy currency: the primary currency's code when unset, and always for a built product.
    QString currencyCode() const;
    void setCurrencyCode(const QString &code);
    bool isSold() const;
    void setIsSold(bool sold);
    bool isTaxExempt() const;
    void setIsTaxExempt(bool exempt);
    bool useBreakpointBuyPricing() const;
    void setUseBreakpointBuyPricing(bool use);
    bool useBreakpointSalePricing() const;
    void setUseBreakpointSalePricing(bool use);
    bool includeBreakpointBuyPricingInSalePriceCalculation() const;
    void setIncludeBreakpointBuyPricingInSalePriceCalculation(bool include);
    // Breakpoint rows sorted by "quantity" ascending; a null list removes the key.
    QVariantList buyPricingData() const;
    void setBuyPricingData(const std::optional<QVariantList> &rows);
    QVariantList salePricingData() const;
    void setSalePricingData(const std::optional<QVariantList> &rows);
    bool isBuiltProduct() const;
    void setIsBuiltProduct(bool built);
    // Component rows {"productID", "quantity"} in stored order. Rows that would make the
    // product its own component (directly or through other built products) are refused:
    // false, nothing stored.
    QVariantList builtProductData() const;
    bool setBuiltProductData(const std::optional<QVariantList> &rows);

    // One row of a list above added, removed or changed, as the editor's tables do while other
    // users may change the same list: made now, and again at the save on the list as stored
    // then, so that rows others added or changed meanwhile stay. Rows have no ID: a row is
    // found by the values this copy has for it, else by the value of its identifying key
    // ("quantity" of a breakpoint, "productID" of a component) as it was read.
    enum class RowList { BuyBreakpoints, SaleBreakpoints, Components };
    struct ListRow
    {
        QVariantMap values; // as this copy has the row now
        QVariant readKey; // its identifying value as read; invalid for a row added here
    };
    // The identifying key of the list's rows.
    static QString rowKeyOfList(RowList list);
    void addListRow(RowList list, const QVariantMap &row);
    void removeListRow(RowList list, const ListRow &row);
    // The row's value under `key`; a row another user removed meanwhile comes back with it.
    void changeListRow(RowList list, const ListRow &row, const QString &key, const QVariant &value);
    // A component row added unless it would make the product its own component: false then,
    // nothing stored.
    bool addComponentRow(const QVariantMap &row);

    // ---- Supplier and accounts ----
    std::optional<qint64> supplierOrgID() const;
    void setSupplierOrgID(const std::optional<qint64> &organizationID);
    std::shared_ptr<GWOrganization> supplierOrg() const;
    void setSupplierOrg(const std::shared_ptr<GWOrganization> &organization);
    // The host ID code when unset.
    QString supplierProductCode() const;
    void setSupplierProductCode(const QString &code);
    // The unit conversion value when unset.
    Decimal reorderQty() const;
    void setReorderQty(const std::optional<Decimal> &quantity);
    Decimal leadTimeDays() const;
    void setLeadTimeDays(const std::optional<Decimal> &days);
    Decimal itemWeight() const;
    void setItemWeight(const std::optional<Decimal> &weight);
    QString cogsAccountCode() const;
    void setCogsAccountCode(const QString &code);
    // The host account number when unset.
    QString salesAccountCode() const;
    void setSalesAccountCode(const QString &code);
    QString stockAccountCode() const;
    void setStockAccountCode(const QString &code);

    // ---- Groupings ----
    QList<qint64> productGroupingIDs();
    std::optional<qint64> productGroupingID();
    void setProductGroupingID(const std::optional<qint64> &groupingID);
    void addToProductGroupingIDs(const std::optional<qint64> &groupingID);
    void removeFromProductGroupingIDs(const std::optional<qint64> &groupingID);
    QList<std::shared_ptr<ZVBRProductGrouping>> productGroupings();
    std::shared_ptr<ZVBRProductGrouping> productGrouping();
    void setProductGrouping(const std::shared_ptr<ZVBRProductGrouping> &grouping);
    void addToProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping);
    void removeFromProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping);
    std::optional<qint64> defaultLineItemGroupingID() const;
    void setDefaultLineItemGroupingID(const std::optional<qint64> &groupingID);
    std::shared_ptr<ZVBRLineItemGrouping> defaultLineItemGrouping() const;
    void setDefaultLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping);

    // Set by the CSV import; an invalid date leaves the stored one.
    QDateTime lastImportDate() const;
    void setLastImportDate(const QDateTime &date);

    // ---- Pricing (ZVBRProductService+Pricing.cpp) ----
    // Amounts are per unit and rounded by the unit-price rule ("unitPriceRounding"); markups
    // are percentages and never rounded. The rate of a currency is units of it per unit of
    // the primary currency: dividing by it converts into the primary currency. A currency
    // without a usable rate (unknown or inactive) converts at 1. Some reads move old host
    // values into the dictionary and save it.

    // Per buying unit in the buy currency: the component cost for a built product, 0 for a
    // product (not a service) that is not bought, else the stored price or the host cost.
    // A built product one of whose components cannot be converted has no cost to give: this
    // is then 0, for the pricing paths that refusalForPricing stops first; what shows or
    // reports the cost reads wholeBuyPrice.
    Decimal buyPrice();
    // buyPrice, or nothing when it cannot be given whole, never a cost that leaves a part out.
    std::optional<Decimal> wholeBuyPrice();
    // Negative or none counts as 0; a price above 0 marks the product bought.
    void setBuyPrice(const std::optional<Decimal> &price);
    Decimal plussage();
    // None, 0 or less removes the stored plussage.
    void setPlussage(const std::optional<Decimal> &plussage);
    // The conversions below answer nothing when the product's currency (or the one asked
    // for) has no rate: a price is never read as another currency's.
    std::optional<Decimal> buyPriceInDefaultCurrency();
    Decimal costOfGoodsPerBuyingUnit();
    Decimal costOfGoodsPerSellingUnit();
    // None while the cost per buying unit is 0 or less.
    std::optional<Decimal> salesMarkupPercentage();
    void setSalesMarkupPercentage(const std::optional<Decimal> &markup);
    std::optional<Decimal> salesMarkupDecimal();
    // Per selling unit in the buy currency: cost plus markup, or the fixed price while the
    // cost is 0 or less.
    Decimal salePrice();
    // Solves the markup back from the price, or stores the fixed price while the cost is 0.
    void setSalePrice(const std::optional<Decimal> &price);
    Decimal buyPriceForBuyingUnitQuantity(const Decimal &quantity);
    Decimal costOfGoodsForSellingUnitQuantity(const Decimal &quantity);
    std::optional<Decimal>
    costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(const Decimal &quantity);
    std::optional<Decimal> salesMarkupPercentageForQuantity(const Decimal &quantity);
    Decimal salePriceForQuantity(const Decimal &quantity);
    std::optional<Decimal> salePriceInPrimaryCurrencyForQuantity(const Decimal &quantity);
    std::optional<Decimal> salePriceForQuantity(const Decimal &quantity,
                                                const QString &currencyCode);
    std::optional<Decimal> salePriceForCurrencyCode(const QString &currencyCode);
    // Why a line cannot be priced from this product: its currency, or the currency of one of
    // its components (for a built product), has no rate. Empty when it can.
    QString refusalForPricing() const;
    // One unit of a built product in the primary currency, from its components at
    // (row quantity × quantity). A component that leads back to a product whose cost is being
    // computed adds nothing, so stored cycles cannot recurse without end. Nothing when a
    // component's cost cannot be converted (its currency has no rate).
    std::optional<Decimal> componentCostForQuantity(const Decimal &quantity);
    ZVBRNumberFormatter currencyFormatter();
    QString buyPriceString();
    QString plussageString();

    // ---- Stock per warehouse (ZVBRProductService+Stock.cpp) ----
    // Quantities are in selling units. Warehouse IDs may be numbers or their decimal text.
    // Stored stock has no lower bound. While the product is not inventoried its stock reads
    // empty (and totals 0) without being deleted.
    // Stock control on and the host record not a service.
    bool canBeInventoried() const;
    bool isInventoried() const;
    void setIsInventoried(bool inventoried);
    QVariantMap stockData() const;
    void setStockData(const QVariantMap &data);
    Decimal stockQuantityAtWarehouseID(const QVariant &warehouseID) const;
    // Sets one warehouse's stock; the other warehouses' stored entries are kept even while
    // the product is not inventoried.
    void setStockForWarehouseID(const QVariant &warehouseID, const Decimal &quantity);
    void addStockToWarehouseID(const QVariant &warehouseID, const Decimal &quantity);
    void removeStockFromWarehouseID(const QVariant &warehouseID, const Decimal &quantity);
    // Moves each warehouse's stock by its amount from the level as stored now, the row locked,
    // and saves it: inside the caller's action (with what it stores), else in one of its own.
    // False with the reason when nothing is stored; the wrapper's stock then reads as before.
    bool moveStockAsStored(const QList<QPair<QVariant, Decimal>> &moves, QString *error = nullptr);
    Decimal totalStockQuantity() const;
    QVariantMap warehouseLocationData() const;
    void setWarehouseLocationData(const QVariantMap &data);
    QString warehouseLocationForWarehouseID(const QVariant &warehouseID) const;
    void setWarehouseLocation(const QString &location, const QVariant &warehouseID);
    QVariantMap warehouseThresholdData() const;
    void setWarehouseThresholdData(const QVariantMap &data);
    std::optional<Decimal> thresholdQuantityForWarehouseID(const QVariant &warehouseID) const;
    // None removes the threshold.
    void setThresholdQuantity(const std::optional<Decimal> &quantity, const QVariant &warehouseID);
    // The sum of the stored thresholds.
    Decimal thresholdQuantity() const;
    // Inventoried and below the total threshold, or below its threshold (0 when none) at an
    // active warehouse.
    bool hasStockAlert() const;

    // Computed afresh from the product's host lines (fetched in the product's context) and
    // its stock adjustments; nothing is cached.
    QList<std::shared_ptr<ZVBRLineItem>> lineItems() const;
    Decimal totalReservedQuantity() const;
    Decimal reservedStockQuantityForWarehouseID(const QVariant &warehouseID) const;
    Decimal availableStockQuantityForWarehouseID(const QVariant &warehouseID) const;
    QList<std::shared_ptr<ZVBRLineItem>> pendingSalesLineItems() const;
    QList<std::shared_ptr<ZVBRLineItem>> pendingSalesLineItemsForWarehouseID(const QVariant &warehouseID) const;
    Decimal pendingSalesQuantity() const;
    Decimal pendingSalesQuantityForWarehouseID(const QVariant &warehouseID) const;
    // In selling units (supplier-order lines count buying units).
    Decimal pendingSupplierOrderQuantity() const;
    Decimal pendingSupplierOrderQuantityForWarehouseID(const QVariant &warehouseID) const;
    // Fulfilled supplier-order lines in, fulfilled invoice lines out, adjustments in and out.
    Decimal calculatedTotalStockQuantity() const;
    Decimal calculatedStockQuantityAtWarehouseID(const QVariant &warehouseID) const;

    // Key-value access by the property names above (and those of pricing and stock).
    QVariant valueForKey(const QString &key) const override;
    bool setValueForKey(const QVariant &value, const QString &key) override;

private:
    ZVBRProductService(std::shared_ptr<GWProductService> product, std::shared_ptr<GWConnectorMap> map,
                       QVariantMap data, bool editable);

    // The wrapper of a saved product; `isNew` for one this context has just made, which no
    // connector-map row can hold yet (so none is looked for).
    static std::shared_ptr<ZVBRProductService> wrap(const std::shared_ptr<GWProductService> &product, bool isNew,
                                                    const ConnectorMapIndex *rows = nullptr);
    // Dictionary helpers: every write saves the dictionary into the row.
    QVariant stored(const char *key) const;
    void store(const char *key, const QVariant &value); // invalid removes
    bool storedBool(const char *key, bool absent) const;
    std::optional<Decimal> storedDecimal(const char *key) const;
    QString storedText(const char *key) const;
    void storeText(const char *key, const QString &text);
    void storeDecimal(const char *key, const std::optional<Decimal> &value);
    QVariantList sortedRows(const char *key) const;
    // Changes the product's grouping IDs as an edit of the list (an ID moved to the front,
    // added or taken off), made here and again on the list as stored when the row is saved.
    void editProductGroupingIDs(const std::function<void(QList<qint64> &ids)> &edit);
    // Edits keys of the dictionary now and, when the row is saved, the same keys as stored
    // then: for values changed by entry rather than set whole.
    void editStored(const QStringList &keys, const std::function<void(QVariantMap &data)> &edit);
    // The unit-price rounding of the record's context.
    // A price in the product's own currency, or in the one named.
    Decimal roundedPrice(const Decimal &value) const;
    Decimal roundedPrice(const Decimal &value, const QString &currencyCode) const;
    // A price of this product in another currency, rounded as prices are; nothing when one of
    // the two has no rate.
    std::optional<Decimal> priceInCurrency(const Decimal &price, const QString &currencyCode);
    void dropMarkupOrFixedPrice(); // after a cost change
    static std::optional<Decimal> breakpointValue(const QVariantList &rows, const char *valueKey,
                                                  const Decimal &quantity, std::optional<Decimal> base);
    QVariantMap storedDictionary(const char *key) const;
    struct LineFilter;
    QList<std::shared_ptr<ZVBRLineItem>> linesMatching(const LineFilter &filter) const;
    Decimal calculatedStock(std::optional<qint64> warehouseID) const;
    bool componentsReach(qint64 targetID, const QVariantList &rows, QList<qint64> &visiting) const;

    std::shared_ptr<GWProductService> m_productService;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    QVariantMap m_objectData;
    // The dictionary as last read or written: a save writes the keys that differ from it.
    QVariantMap m_baseData;
    // Keys set whole through this copy since it last wrote (stock levels): written as they
    // are, even where they equal what this copy read.
    QSet<QString> m_keysSetWhole;
    // Edits made through this copy since it last wrote, in order, with the keys each changes.
    struct StoredEdit
    {
        QStringList keys;
        std::function<void(QVariantMap &data)> edit;
    };
    QList<StoredEdit> m_storedEdits;
    bool m_isEditable = false;
    int m_writeBatchDepth = 0;
    bool m_writePending = false;
};

using ZVBRProductServicePtr = std::shared_ptr<ZVBRProductService>;
