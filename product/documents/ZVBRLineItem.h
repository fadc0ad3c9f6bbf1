#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Decimal;
class DLPObject;
class GWConnectorMap;
class GWLineItem;
class GWUser;
class ZVBRCurrency;
class ZVBRDocument;
class ZVBRLineItemGrouping;
class ZVBRProductService;
class ZVBRTax;

// One line of a sales document: a host line item plus the line data dictionary, kept as
// JSON in the foreign-database field of the line's "LineItem" connector-map row (whose
// foreign ID is the line's ID). Wrappers are transient and each holds its own copy of the
// dictionary; storing setters write the whole dictionary into the row (the object context
// is saved by the caller), so the last writer wins.
class ZVBRLineItem : public KeyValueCoding, public std::enable_shared_from_this<ZVBRLineItem>
{
public:
    static constexpr const char *ConnectorMapEntityType = "LineItem";

    // nullptr for no line, or when the line's data row cannot be given a key (logged).
    static std::shared_ptr<ZVBRLineItem> initWithLineItem(const std::shared_ptr<GWLineItem> &lineItem);
    // The host line with that key in the signed-in object context; nullptr when none.
    static std::shared_ptr<ZVBRLineItem> initWithLineItemID(const QVariant &lineItemID);

    ~ZVBRLineItem() override;

    std::shared_ptr<GWLineItem> lineItem() const { return m_lineItem; }
    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    const QVariantMap &objectData() const { return m_objectData; }
    // false when the dictionary cannot be written (the row keeps its old text).
    bool saveToConnectorMap();
    // When the primary currency changes (the host's figures, amounts in the database's
    // currency, are converted with every other amount): the rates the line keeps are
    // re-expressed against the new primary, so that every figure reads as before; a currency
    // the line read as the primary one (none stored) is stored as the former. Unsaved, for
    // the change's own save.
    void rebaseToPrimaryCurrency(const QString &formerCode, const std::optional<Decimal> &newPerFormer);
    // Whether the line keeps a rate against the primary currency.
    bool keepsRatesAgainstPrimaryCurrency() const;

    // The document over the line's estimate; nullptr without one. -1 without a document.
    std::shared_ptr<ZVBRDocument> document() const;
    int documentTypeCode() const;

    // Host fields passed through.
    QVariant lineItemID() const;
    QString name() const;
    void setName(const QString &name);
    QString details() const;
    void setDetails(const QString &details);
    Decimal units() const;
    void setUnits(const Decimal &units);
    Decimal discount() const;
    void setDiscount(const Decimal &discount);
    QString idCode() const;
    void setIdCode(const QString &code);
    QVariant productServiceID() const;
    void setProductServiceID(const QVariant &id);
    qint64 typeCode() const;
    void setTypeCode(qint64 code);
    QString modelCode() const;
    void setModelCode(const QString &code);
    QString sku() const;
    void setSku(const QString &sku);
    QString upc() const;
    void setUpc(const QString &upc);
    QString accountNumber() const;
    void setAccountNumber(const QString &number);

    // Dictionary values; the setters marked "dictionary only" are stored with the next
    // storing setter of the same wrapper.
    qint64 lineItemOrder() const;
    void setLineItemOrder(qint64 order);
    QVariant lineItemGroupingID() const;
    void setLineItemGroupingID(const QVariant &groupingID); // dictionary only
    QString notes() const;
    void setNotes(const QString &notes);
    QVariant parentSalesOrderLineItemID() const;
    void setParentSalesOrderLineItemID(const QVariant &lineItemID);
    QVariantList invoiceLineItemIDs() const;
    // Appends an ID not yet present / removes a present one, and stores; no-ops store nothing.
    void addToInvoiceLineItemIDs(const QVariant &lineItemID);
    void removeFromInvoiceLineItemIDs(const QVariant &lineItemID);
    // Wrappers of the invoice lines that still exist, in stored order.
    QList<std::shared_ptr<ZVBRLineItem>> invoiceLineItems() const;

    QString derivedActivityID() const;
    void setDerivedActivityID(const QString &stringReferenceIdentifier);
    std::shared_ptr<DLPObject> derivedActivity() const;
    QVariant derivedActivityUserID() const;
    void setDerivedActivityUserID(const QVariant &userID);
    std::shared_ptr<GWUser> derivedActivityUser() const;
    // Whole seconds since 2001; 0 reads as no date.
    QDateTime derivedActivityDate() const;
    void setDerivedActivityDate(const QDateTime &date);

    // The product's flag for lines with a product, else the stored flag.
    bool isTimeBased() const;
    void setIsTimeBased(bool timeBased); // dictionary only, lines without a product
    void setDocumentTypeCode(int typeCode);
    bool isAdditionalBUR() const;
    void setIsAdditionalBUR(bool additional); // dictionary only

    QVariantList serialNumberData() const;
    void setSerialNumberData(const QVariantList &data);
    // "serial" or "serial - comment" per entry with a serial number, one per line; null
    // when no entry has one.
    QString serialNumberDisplayString() const;

    // Opens the line editor as a dialog through the presenter the editor installs; the
    // completion runs when it closes (at once with 0 when no editor is installed).
    void showEditDialog(std::function<void(qint64 result)> completion = {});
    using EditorPresenter =
        std::function<void(const std::shared_ptr<ZVBRLineItem> &, std::function<void(qint64 result)>)>;
    static void setEditorPresenter(EditorPresenter presenter);
    // Refused (alert) for invoice and supplier-order lines with fulfilled stock; otherwise
    // removes the line and its row and saves, telling a refused save. Returns whether the
    // line was deleted.
    [[nodiscard]] bool deleteLineItem();

    // ---- Creation and pricing

    // A new line on the document (nullptr without a document, or when the line cannot be
    // saved), priced from the product when one is given. Refused, with an alert giving
    // refusalForNewLine, when the document's or the product's currency (or a component's)
    // has no rate.
    static QString refusalForNewLine(ZVBRDocument &document, const ZVBRProductService *product);
    static std::shared_ptr<ZVBRLineItem> createLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                   const std::shared_ptr<ZVBRProductService> &product);
    static std::shared_ptr<ZVBRLineItem> createLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                   const QVariant &productServiceID);
    static std::shared_ptr<ZVBRLineItem> createCustomLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                         qint64 typeCode = 2);
    // Entries {"productService": ZVBRProductService (wrapped), "units": number}.
    static QList<std::shared_ptr<ZVBRLineItem>>
    createLineItemsFromSupplierOrderLineItemData(const QVariantList &entries, const std::shared_ptr<ZVBRDocument> &document);

    // ---- Conversion between document types (ZVBRLineItem+Conversion.cpp)

    // Behaviour names; any other name (none, "nil") copies lines plainly with freight prorated.
    static const QString SupplierOrderBehaviour;      // "supplierOrder"
    static const QString SalesOrderToInvoiceBehaviour; // "salesOrderToInvoice"
    static const QString PackingSlipBehaviour;         // "packingSlip"

    // A new line in the document copying this one: names, units, notes, the three currencies
    // and their cached rates, tax, cost, sale price, warehouse, discount and freight. Not the
    // order, grouping, codes, activity, stock quantities, links or serial numbers.
    std::shared_ptr<ZVBRLineItem> duplicateForDocument(const std::shared_ptr<ZVBRDocument> &document);
    // One copy per source line, in source order, each saved. "supplierOrder": bought at the
    // cost less the product's plussage, no markup, freight, discount or tax, priced in the
    // cost currency (the document takes it too), linked to a sales-order source line.
    // "salesOrderToInvoice": the units not yet on the source's invoice lines, linked both
    // ways. "packingSlip": with the serial numbers. All but "supplierOrder" prorate the
    // freight to the copy's units.
    static QList<std::shared_ptr<ZVBRLineItem>>
    createLineItemsFromLineItems(const QList<std::shared_ptr<ZVBRLineItem>> &lineItems,
                                 const std::shared_ptr<ZVBRDocument> &document, const QString &behaviour);

    std::shared_ptr<ZVBRProductService> productService() const;
    // Only sets the host product ID.
    void setProductService(const std::shared_ptr<ZVBRProductService> &product);
    // The line's grouping (nullptr without one); setting saves a new grouping first and
    // changes the dictionary only.
    std::shared_ptr<ZVBRLineItemGrouping> lineItemGrouping() const;
    void setLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping);
    // Rights usage: the line counts when its product is in one of the chosen groupings.
    bool isBURApplicable() const;
    Decimal valueForBURCalculation();

    // The unit the line counts in: its product's selling unit, or the buying unit on a
    // supplier order; empty without a product.
    QString unitName() const;
    // Display texts in the line's currencies.
    QString unitsString();
    QString costOfGoodsString();
    QString costOfGoodsTotalString();
    QString salePriceString();
    QString salePriceIncludingDiscountAndFreightString();
    QString subtotalString();
    QString discountInDollarsString();
    QString freightInSalesCurrencyString();
    QString totalString();
    QString taxTotalString();
    QString totalIncludingTaxesString();
    QString totalIncludingDiscountAndFreightString() { return totalString(); }

    // Currencies: the codes (stored on first read), their cached rates (fetched and stored
    // when absent, read rounded by the currency-rate rule) and their records. A line's
    // amounts stay in their currencies: a currency made inactive converts at its last rate.
    // A code is taken, with its rate, only when amounts in it can be converted; otherwise
    // (an unsupported code, a currency without a rate) the setter answers false and the
    // line keeps the currency it had.
    QString costOfGoodsCurrencyCode();
    [[nodiscard]] bool setCostOfGoodsCurrencyCode(const QString &code);
    QString salesCurrencyCode();
    [[nodiscard]] bool setSalesCurrencyCode(const QString &code);
    QString freightCurrencyCode();
    [[nodiscard]] bool setFreightCurrencyCode(const QString &code);
    // Takes the source's three currencies and the rates it keeps, as they are: a copy keeps
    // the currencies of what it copies, whatever has become of them since.
    void copyCurrenciesFrom(ZVBRLineItem &source);
    Decimal cachedCostOfGoodsCurrencyRate();
    void setCachedCostOfGoodsCurrencyRate(const Decimal &rate);
    Decimal cachedSalesCurrencyRate();
    void setCachedSalesCurrencyRate(const Decimal &rate);
    Decimal cachedFreightCurrencyRate();
    void setCachedFreightCurrencyRate(const Decimal &rate);
    std::shared_ptr<ZVBRCurrency> costOfGoodsCurrency();
    std::shared_ptr<ZVBRCurrency> salesCurrency();
    std::shared_ptr<ZVBRCurrency> freightCurrency();

    // Prices. A cost change keeps the markup, a sale-price change keeps the cost.
    Decimal costOfGoods();
    // A cost in the line's cost currency (as typed beside the line's currency).
    void setCostOfGoods(const Decimal &cost);
    // A cost with the currency it is in: the line takes that currency first. False, with
    // nothing changed, when amounts in it cannot be converted.
    [[nodiscard]] bool setCostOfGoods(const Decimal &cost, const QString &currencyCode);
    // A fraction (0.25 for 25 %); nullopt when the host cost is not above 0.
    std::optional<Decimal> markup();
    void setMarkup(const std::optional<Decimal> &markup);
    Decimal salePrice();
    void setSalePrice(const std::optional<Decimal> &price);
    Decimal freight() const;
    void setFreight(const Decimal &freight);
    // The stored tax, else the default tax's ID as the line's document reads it (not stored).
    QVariant taxID() const;
    // The tax stored on the line; invalid when it has none of its own.
    QVariant storedTaxID() const;
    void setTaxID(const QVariant &taxID);
    // The line's tax as its document reads it: at the rate the document keeps for it once
    // the document has gone out.
    std::shared_ptr<ZVBRTax> tax() const;
    // tax() looked up once per tax for the lines that share `looked`: a lookup (the default
    // tax above all) reads and wraps the tax records, and a document's lines share a few.
    std::shared_ptr<ZVBRTax> tax(QHash<QString, std::shared_ptr<ZVBRTax>> &looked) const;
    QString taxName() const;

    // Derived values (sales currency unless named otherwise), each rounded as documented.
    Decimal directComparisionCurrencyRate();
    Decimal reverseComparisionCurrencyRate();
    Decimal costOfGoodsInSalesCurrency();
    Decimal costOfGoodsTotal();
    Decimal costOfGoodsTotalInSalesCurrency();
    Decimal costOfGoodsTotalInPrimaryCurrency();
    Decimal subtotal();
    Decimal subtotalInPrimaryCurrency();
    Decimal discountInDollars();
    Decimal discountInDollarsInPrimaryCurrency();
    Decimal freightInSalesCurrency();
    Decimal freightInPrimaryCurrency();
    Decimal total();
    Decimal totalInPrimaryCurrency();
    // A line without a tax record has no tax: 0.
    Decimal taxTotal();
    Decimal taxTotalInPrimaryCurrency();
    Decimal totalIncludingTaxes();
    // The tax on the line's total given at the line's tax given (none: 0), and such a tax in
    // the primary currency: for a document that has both at hand already.
    Decimal taxTotalWith(const Decimal &lineTotal, const ZVBRTax *lineTax);
    Decimal taxTotalInPrimaryCurrencyOf(const Decimal &taxTotal);
    Decimal profit();
    std::optional<Decimal> effectiveMargin();
    Decimal salePriceIncludingDiscount();
    Decimal salePriceIncludingFreight();
    Decimal salePriceIncludingDiscountAndFreight();
    // Null when the cost and sales currencies are the same.
    QString currencyCalculationString();

    // ---- Stock movements (ZVBRLineItem+Stock.cpp)
    // Invoice lines deliver stock, supplier-order lines receive it (buying units, turned into
    // selling units by the product's conversion value), sales-order lines reserve it. Every
    // figure is 0 (and the warehouse nothing) while the line is not stock-controlled.

    enum StockFulfillmentStatus { Unfulfilled = 0, PartFulfilled = 1, Fulfilled = 2, FulfillmentNotRequired = 3 };
    enum StockAvailabilityStatus {
        AvailabilityNotApplicable = 0,
        NoStock = 1,
        SomeStock = 2,
        EnoughStock = 3
    };

    // Stock control on, an inventoried product, and an invoice, sales order or supplier order.
    bool requiresStockControl() const;
    // Sales orders: the units of their invoice lines; invoices and supplier orders: stored.
    Decimal fulfilledQuantity() const;
    // The stored quantity, whatever the settings now: what this line has moved stock by.
    Decimal storedFulfilledQuantity() const;
    // Moves the difference to the current quantity in the line's warehouse, then stores and
    // saves. false when refused: not stock-controlled, no warehouse to move in on an invoice
    // or supplier order, or the line cannot be stored (then no stock moves). Equal: true.
    bool setFulfilledQuantity(const Decimal &quantity);
    // units − fulfilled; below 0 when more was delivered than ordered.
    Decimal pendingQuantity() const;
    // Sales-order lines only: the stored reservation held between 0 and the pending quantity.
    Decimal reservedQuantity() const;
    // Stores the reservation held between 0 and the pending quantity and saves. false when
    // not stock-controlled or refused (nothing stored then).
    [[nodiscard]] bool setReservedQuantity(const Decimal &quantity);
    // The stored warehouse, else the document's (ZVBRDocument::warehouseID), which is then
    // stored: the line's stock stays in it whatever the document, its job or the default
    // later say. That key alone is written at once; the context's other unsaved changes stay
    // unsaved.
    QVariant warehouseID();
    // The same without storing anything, for lists and reports, which only read.
    QVariant effectiveWarehouseID() const;
    // Moves fulfilled stock to the new warehouse after the user agrees (invoice, supplier
    // order); false when nothing changed (same or no warehouse, not stock-controlled, Cancel).
    bool setWarehouseID(const QVariant &warehouseID);
    int stockFulfillmentStatus() const;
    int stockAvailabilityStatus() const;
    // The stock this line may draw on in its warehouse: the product's available stock there
    // plus what the parent sales-order line reserves in the same warehouse. Below 0 when the
    // warehouse is oversold; 0 without stock control.
    Decimal availableStockQuantity() const;
    // Fulfils what availableStockQuantity() covers of the pending quantity (all of it when
    // enough is there); nothing when none is. Returns setFulfilledQuantity's answer.
    bool fulfillAvailableStock();

    QVariant valueForKey(const QString &key) const override;
    bool setValueForKey(const QVariant &value, const QString &key) override;

    // Inside an action of the object context: locks the line's row and its data row and reads
    // both again as stored (what another user priced since this wrapper read it), dropping
    // what this wrapper holds unwritten. false with the reason when the line is gone.
    [[nodiscard]] bool readAgainLocked(QString *failure);

    // The places the line's unit prices and rates are rounded to: those its document went
    // out with, else today's settings.
    int unitPricePlaces() const;
    int currencyRatePlaces() const;

private:
    ZVBRLineItem() = default;

    Decimal roundedUnitPrice(const Decimal &value, const QString &currencyCode) const;
    Decimal roundedRate(const Decimal &value) const;
    // The places its document keeps (unit prices, rates); none while it keeps none.
    std::optional<std::pair<int, int>> documentPlaces() const;

    void setValueInData(const QVariant &value, const QString &key, bool store = true);
    // A rate written anew is read at the rate places again.
    void forgetExactRate(const QString &key);
    Decimal decimalForKey(const QString &key) const;
    Decimal cachedRate(const QString &key, const std::function<std::optional<Decimal>()> &fetch);
    // For a line that keeps no rate: the one its own figures were priced at, if they tell.
    std::optional<Decimal> ratePricedAt(const QString &key);
    std::shared_ptr<ZVBRCurrency> currencyRecord(const QString &codeKey, const QString &code);
    QString storedCode(const QString &key, const std::function<QString()> &fallback);
    // createLineItemForDocument without the currency check: for a copy, which then takes
    // the currencies of what it copies.
    static std::shared_ptr<ZVBRLineItem> makeLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                 const std::shared_ptr<ZVBRProductService> &product);
    // Takes a currency another line's amounts are kept in, at the rate that line keeps.
    enum class KeptCurrency { Sales, Freight };
    void takeCurrency(KeptCurrency which, const QString &code, const Decimal &rate);
    bool isSupplierOrderLine() const;
    // The tax on the line's total given.
    Decimal taxTotalOf(const Decimal &lineTotal);
    // Stock keys for valueForKey / setValueForKey (ZVBRLineItem+Stock.cpp).
    std::optional<QVariant> stockValueForKey(const QString &key) const;
    bool setStockValueForKey(const QVariant &value, const QString &key);
    bool storeAndSave();
    // setFulfilledQuantity's move, judged against the quantity the row holds now.
    bool moveFulfilledQuantity(const Decimal &quantity);
    // setWarehouseID's move, from the warehouse and by the quantity the row holds now.
    bool moveToWarehouse(const QVariant &target);
    // The delivered quantity and warehouse as the data row in memory holds them.
    void takeStoredStockKeys();
    // The line's data row as stored now, read apart from this copy.
    QVariantMap storedDataRow() const;
    // Runs a stock move with the line's row locked and read again; the wrapper reads as
    // before when nothing is stored.
    bool withRowLocked(const std::function<bool()> &move);
    // A new line's warehouse, its document's, written with the line's other values by the
    // save that stores the line.
    void takeDocumentWarehouse(ZVBRDocument &document);
    // The document that read this line among its lines, else a fresh one.
    std::shared_ptr<ZVBRDocument> ownerDocument() const;
    void editInvoiceLineItemIDs(qint64 id, bool add);

    friend class ZVBRDocument;

    std::shared_ptr<GWLineItem> m_lineItem;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    // The document that read this line among its lines, asked for its type instead of a
    // copy of it read again for every line; none for a line read on its own.
    std::weak_ptr<ZVBRDocument> m_owner;
    // For a line read on its own: what documentPlaces() found, once asked.
    mutable std::optional<std::optional<std::pair<int, int>>> m_placesOfDocument;
    QVariantMap m_objectData;
    // The dictionary as last read or written: what m_objectData changed since is this
    // wrapper's own change.
    QVariantMap m_baseData;
};

using ZVBRLineItemPtr = std::shared_ptr<ZVBRLineItem>;
