#pragma once

#include "Decimal.h"
#include "Interaction.h"
#include "KeyValueCoding.h"
#include "ZVBRPDFDocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPObject;
class GWConnectorMap;
class GWContact;
class GWEstimate;
class GWFileStorage;
class GWGeoAddress;
class GWOpportunity;
class ZVBRCurrency;
class ZVBRLineItem;
class ZVBRLocation;
class ZVBRObjective;
class ZVBRAccountingConnector;
class ZVBRNumberFormatter;
class ZVBRRightsUsageConnector;
class ZVBRPaymentAllocation;
class ZVBRProductGrouping;
class ZVBRTax;
class MCReportGenerator;
class MCReportLayout;
class MCReportWrapper;

// A sales document: one host estimate plus a data dictionary for everything the estimate
// has no field for, kept as JSON in the estimate's "Estimate" connector-map row. Every kind
// of document (quote, invoice, proforma, sales order, supplier order, packing slip, order
// acknowledgement) is this one class.
//
// Wrappers are transient: build one over the estimate, use it and drop it. Each holds its
// own copy of the dictionary, read once when made; every setter writes the whole
// dictionary back into the row (not saved: the caller saves the object context), so of two
// wrappers over one estimate the last writer wins.
class ZVBRDocument : public KeyValueCoding, public std::enable_shared_from_this<ZVBRDocument>
{
public:
    // Document type codes.
    enum Type : unsigned {
        Quote = 1,
        Invoice = 2,
        Proforma = 3,
        SalesOrder = 4,
        SupplierOrder = 5,
        PackingSlip = 6,
        OrderAcknowledgement = 7,
    };

    static constexpr const char *ConnectorMapEntityType = "Estimate";

    // The document over the estimate; nullptr for no estimate, or when the estimate's data
    // row cannot be given a key (the save failed twice; logged).
    static std::shared_ptr<ZVBRDocument> initWithEstimate(const std::shared_ptr<GWEstimate> &estimate);
    // The estimate with that key in the signed-in object context; nullptr when there is none.
    static std::shared_ptr<ZVBRDocument> initWithEstimateID(const QVariant &estimateID);

    ~ZVBRDocument() override;

    // ---- Creation and conversion (ZVBRDocument+Creation.cpp)

    // A new draft of the type (0 makes a quote), for the opportunity (its parties and
    // addresses; an invoice also makes sure the job has a project and shows it), or from the
    // parent (its parties, addresses, currency and delivery reference, and its lines
    // converted for the new type). A pair the conversion table refuses shows
    // createDocumentErrorAlert and gives nullptr, having made nothing. nullptr too while
    // signed off, and when the database refuses it: then the user is told (once, or by the
    // caller's own action when it makes the document inside one) and nothing is left.
    [[nodiscard]] static std::shared_ptr<ZVBRDocument> createDocumentWithType(unsigned typeCode,
                                                                const std::shared_ptr<GWOpportunity> &opportunity,
                                                                const std::shared_ptr<ZVBRDocument> &parent);
    [[nodiscard]] static std::shared_ptr<ZVBRDocument> createQuoteForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    [[nodiscard]] static std::shared_ptr<ZVBRDocument> createInvoiceForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    // The line behaviour for converting a parent of one type into a new document of
    // another: a behaviour name, an empty text for none, nullopt for a refused pair.
    static std::optional<QString> conversionBehaviour(unsigned parentTypeCode, unsigned newTypeCode);
    static Interaction::Alert createDocumentErrorAlert();
    // How a record is shown in the host (the job's project of a new invoice); the default
    // asks the active main window. Screens or tests may replace it; empty shows nothing.
    using ObjectPresenter = std::function<void(const std::shared_ptr<DLPObject> &record, bool inNewTab)>;
    static void setObjectPresenter(ObjectPresenter presenter);
    // Shows the record through that presenter (nothing when none is installed).
    static void showObject(const std::shared_ptr<DLPObject> &record, bool inNewTab);
    // The rights-usage sibling plug-in's bridge (nullptr: none installed).
    static void setRightsUsageConnector(std::shared_ptr<ZVBRRightsUsageConnector> connector);
    static std::shared_ptr<ZVBRRightsUsageConnector> rightsUsageConnector();


    std::shared_ptr<GWEstimate> estimate() const { return m_estimate; }
    std::shared_ptr<GWEstimate> nativeEstimate() const { return m_estimate; }
    void setEstimate(const std::shared_ptr<GWEstimate> &estimate);
    const QVariantMap &objectData() const { return m_objectData; }
    void setObjectData(const QVariantMap &data) { m_objectData = data; }
    // The data row; none while nothing was ever written for an estimate made without one.
    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    void setConnectorMap(const std::shared_ptr<GWConnectorMap> &map) { m_connectorMap = map; }
    QVariant estimateID() const;
    QList<std::shared_ptr<GWConnectorMap>> connectorMaps() const;

    // Writes the keys this wrapper changed into the row (false when it cannot be written;
    // the row keeps its old text). The context's next save writes them over the row as
    // stored then.
    bool saveToConnectorMap();
    // Inside an action of the object context (performAsOneTransaction): locks the document's
    // data row until the action ends, so that others allocating to it wait, and reads the
    // dictionary afresh. false (with the error) when the row cannot be locked.
    bool lockDataRow(QString *error = nullptr);
    // Reads the dictionary again from the data row (after an action the database refused).
    void refreshObjectData();

    // Queries: fresh wrappers each time; empty while signed off.
    static QList<std::shared_ptr<ZVBRDocument>> allDocuments();
    // A null start is 1 January 2001, a null end now; with neither, allDocuments().
    static QList<std::shared_ptr<ZVBRDocument>> allDocumentsFromStartDate(const QDateTime &start,
                                                                          const QDateTime &end);
    static QList<std::shared_ptr<ZVBRDocument>> documentsForDocumentType(unsigned typeCode,
                                                                         const QDateTime &start = {},
                                                                         const QDateTime &end = {});
    // The keys of the stored estimates whose data rows may hold one of the types, ascending,
    // in one fetch: the documents of those types are among them (judge each by
    // documentTypeCode()). std::nullopt for quotes, and while a data row not saved yet names
    // an estimate: only reading every estimate answers then.
    static std::optional<QList<qint64>> estimateIDsThatMayHaveDocumentTypes(const QList<unsigned> &typeCodes);
    // The opportunity's own estimates and the supplier orders made for it, by create date.
    static QList<std::shared_ptr<ZVBRDocument>> documentsForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    // Documents sent to the organisation or person; empty for any other record.
    static QList<std::shared_ptr<ZVBRDocument>> allDocumentsForContact(const std::shared_ptr<DLPObject> &contact);
    static QList<std::shared_ptr<ZVBRDocument>> documentsForContact(const std::shared_ptr<DLPObject> &contact,
                                                                    unsigned typeCode);

    // Host fields.
    QString estimateNumber() const;
    void setEstimateNumber(const QString &number);
    QDateTime createDate() const;
    void setCreateDate(const QDateTime &date);
    QString comment() const;
    void setComment(const QString &comment);
    std::shared_ptr<GWFileStorage> estimatePDF() const;
    void setEstimatePDF(const std::shared_ptr<GWFileStorage> &pdf);
    // The estimate's name; without one, "<type> for <primary objective>" (or the type
    // alone). Reading writes nothing: showing a document leaves no change for a later save.
    QString name();
    void setName(const QString &name);
    // The estimate's due date; without one, the create date plus the type's valid-to days.
    // Null when there is no create date either. Reading writes nothing, as for the name.
    QDateTime dueDate();
    void setDueDate(const QDateTime &date);
    // For the document's own saves (its edits, its PDF): the default name and due date it
    // shows are stored with that save where none is stored, merged then over the stored row,
    // so a name or date another user saved meanwhile stays.
    void storeShownDefaults();
    // "number: name", or the name alone without a number.
    QString displayName();
    // The terms as rich text (HTML); empty when there are none. Setting an empty text
    // detaches the terms record.
    QString terms() const;
    void setTerms(const QString &html);

    // Dictionary values.
    QString recipientReferenceNumber() const;
    void setRecipientReferenceNumber(const QString &number);
    QString deliveryReference() const;
    void setDeliveryReference(const QString &reference);
    // Instalments ({"date", "amount", "comments"}) by date ascending.
    QVariantList paymentPlanData() const;
    void setPaymentPlanData(const QVariantList &plan);
    // One instalment at a time, written over the plan as stored at the save, so that what
    // another user added, changed or removed meanwhile stays. An instalment is found by its
    // "id", or by what it held when read (one stored before instalments had one); one that
    // another user removed or changed meanwhile is left as they left it.
    void addPaymentPlanEntry(const QVariantMap &entry);
    void replacePaymentPlanEntry(const QVariantMap &asRead, const QVariantMap &entry);
    void removePaymentPlanEntry(const QVariantMap &asRead);
    // Only while stock control is on: the stored warehouse, else the job's, else the
    // default warehouse's, which is then stored, so that the document stays in it whatever
    // the job or the default later say. That key alone is written at once: the context's
    // other unsaved changes stay unsaved. Invalid while stock control is off.
    QVariant warehouseID();
    // The same without storing anything, for lists and reports, which only read.
    QVariant effectiveWarehouseID() const;
    // Storing none on a supplier order sends it "Direct to client": it then reads no
    // warehouse (nor do its lines), until a warehouse is set.
    void setWarehouseID(const QVariant &warehouseID);
    bool isDirectToClient() const;

    // Opportunity and objective. A supplier order keeps its opportunity under
    // "supplierOrderOpportunityID" and is not linked to it on the host.
    std::shared_ptr<GWOpportunity> opportunity();
    void setOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    // The opportunity's first project, else the opportunity, else nullptr.
    std::shared_ptr<DLPObject> primaryObjective();
    QString primaryObjectiveName();
    std::shared_ptr<ZVBRObjective> objective();
    QString clientOrderNumber();
    // The job's location; without an opportunity, the first active location.
    std::shared_ptr<ZVBRLocation> location();

    // The lines, by their order.
    QList<std::shared_ptr<ZVBRLineItem>> lineItems() const;

    // Opens the document editor (a sheet on the host's active main window) through the
    // presenter the editor installs; without one, logs and completes with 0.
    void showEditDialog(std::function<void(qint64 result)> completion = {});
    using EditorPresenter =
        std::function<void(const std::shared_ptr<ZVBRDocument> &, std::function<void(qint64 result)>)>;
    static void setEditorPresenter(EditorPresenter presenter);

    // Types.
    unsigned documentTypeCode();
    void setDocumentTypeCode(unsigned typeCode);
    bool isQuote() { return documentTypeCode() == Quote; }
    bool isInvoice() { return documentTypeCode() == Invoice; }
    bool isProforma() { return documentTypeCode() == Proforma; }
    bool isSalesOrder() { return documentTypeCode() == SalesOrder; }
    bool isSupplierOrder() { return documentTypeCode() == SupplierOrder; }
    bool isPackingSlip() { return documentTypeCode() == PackingSlip; }
    bool isOrderAcknowledgement() { return documentTypeCode() == OrderAcknowledgement; }
    QString documentTypeDisplayString() { return documentTypeDisplayString(documentTypeCode()); }
    QString dueDateLabelDisplayString() { return dueDateLabelDisplayString(documentTypeCode()); }
    // The value report templates carry under "ZVBRDocumentType" for this type.
    QString reportTemplateKey() { return reportTemplateKey(documentTypeCode()); }
    static QString documentTypeDisplayString(unsigned typeCode);
    static QString dueDateLabelDisplayString(unsigned typeCode);
    static QString reportTemplateKey(unsigned typeCode);
    // The code of a legacy "type" text (1 for anything unknown).
    static unsigned typeCodeForLegacyType(const QString &type);

    // Statuses.
    QString statusString() const;
    void setStatusString(const QString &status);
    QString statusDisplayString();

    // Approval: the approving user's ID ("approvalUserID"), invalid when none. Setting an
    // ID stores the time of approval with it; setting none removes both.
    QVariant approvedByID() const;
    void setApprovedByID(const QVariant &userID);
    // The approval time in whole seconds; null without one.
    QDateTime approvalDate() const;
    // Whether a sent document waits for a manager: only while sales approval is on, only
    // quotes, invoices, proformas and sales orders, and only when the margin is unknown or
    // at most the margin threshold, or the primary-currency total reaches the value
    // threshold.
    bool requiresApproval();

    // ---- Locking and deletion (ZVBRDocument+Locking.cpp)
    // Locked while the estimate holds a PDF.
    bool isLocked() const;
    // Removes the PDF with its stored file (unlocks), sets the status back to "draft" unless
    // payments are allocated, clears the approval and saves. Refused with an alert, changing
    // nothing, for an invoice or supplier order whose lines moved stock, and told when the
    // database refuses it. Returns whether it was cleared and saved.
    [[nodiscard]] bool clearPDFDocument();
    // Deletes the lines, the data row and the estimate, then saves. Refused with an alert,
    // removing nothing, for an invoice or supplier order whose lines moved stock; a deletion
    // the database refuses is told and leaves the document as stored. Returns whether the
    // document was deleted: false means the user has been told why.
    [[nodiscard]] bool deleteDocument();
    // Takes the document's payment allocations off their payments and deletes them, then
    // deletes the document as deleteDocument does, in one action: when the deletion is
    // refused (another user may have delivered on a line since it was checked), every
    // allocation stays.
    [[nodiscard]] bool deleteDocumentWithAllocations();
    // Whether deleteDocument would go ahead; when it would not, says why with the same alert.
    // Callers that remove records of the document first ask this before touching any.
    [[nodiscard]] bool checkCanBeDeleted();

    // ---- Parties and addresses (ZVBRDocument+Parties.cpp)
    // Up to three parties (people or organisations), each with an attention-to person and
    // an address: a stored host address or one typed in. The estimate's send-to follows the
    // party the type is addressed to: the primary party for quotes, sales orders, supplier
    // orders and order acknowledgements, the billing party for invoices and proformas, the
    // shipping party for packing slips.
    enum class AddressRole { Recipient, Billing, Shipping };
    enum class AddressField { Street, City, State, Postcode, Country };

    // Unset: the estimate's send-to, else the job's primary party, which is then stored
    // (with its default address when the document has no recipient address of its own).
    std::shared_ptr<DLPObject> primaryContact();
    // Also sets the recipient address to the party's default address.
    void setPrimaryContact(const std::shared_ptr<DLPObject> &contact);
    // Unset: the job's billing (shipping) party, stored through the setter when there is one.
    std::shared_ptr<DLPObject> billingContact();
    void setBillingContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<DLPObject> shippingContact();
    void setShippingContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<GWContact> primaryAttentionToPerson() const;
    void setPrimaryAttentionToPerson(const std::shared_ptr<GWContact> &person);
    std::shared_ptr<GWContact> billingAttentionToPerson() const;
    void setBillingAttentionToPerson(const std::shared_ptr<GWContact> &person);
    std::shared_ptr<GWContact> shippingAttentionToPerson() const;
    void setShippingAttentionToPerson(const std::shared_ptr<GWContact> &person);
    // The party an accounting system books the document against: the supplier of a supplier
    // order, the billing party of anything else.
    std::shared_ptr<DLPObject> accountingContact();
    std::shared_ptr<GWContact> accountingAttentionToPerson();

    // The stored host address of the role; nullptr when unset or gone.
    std::shared_ptr<GWGeoAddress> address(AddressRole role) const;
    // Stores the address (nullptr removes it) and removes the role's typed-in values.
    void setAddress(AddressRole role, const std::shared_ptr<GWGeoAddress> &address);
    std::shared_ptr<GWGeoAddress> recipientAddress() const { return address(AddressRole::Recipient); }
    std::shared_ptr<GWGeoAddress> billingAddress() const { return address(AddressRole::Billing); }
    std::shared_ptr<GWGeoAddress> shippingAddress() const { return address(AddressRole::Shipping); }
    void setRecipientAddress(const std::shared_ptr<GWGeoAddress> &a) { setAddress(AddressRole::Recipient, a); }
    void setBillingAddress(const std::shared_ptr<GWGeoAddress> &a) { setAddress(AddressRole::Billing, a); }
    void setShippingAddress(const std::shared_ptr<GWGeoAddress> &a) { setAddress(AddressRole::Shipping, a); }
    // Typed-in address values ("recipientCustomAddressStreet" ... "shippingCustomAddressCountry").
    QString customAddress(AddressRole role, AddressField field) const;
    void setCustomAddress(AddressRole role, AddressField field, const QString &value);
    static QString customAddressKey(AddressRole role, AddressField field);
    // The line to print: the stored address's field while one is set, else the typed-in value
    // ("recipientStreet" ... "shippingCountry" by key).
    QString addressLine(AddressRole role, AddressField field) const;

    // The default e-mail address of the supplier (supplier orders) or the billing party;
    // empty when there is none.
    QString emailRecipientString();
    // Points every estimate's send-to at the party its type is addressed to (types outside
    // 1-7 are skipped); the caller saves.
    static void updateEstimateSendToValues();

    // ---- Currency and totals (summed from the lines at every call, rounded to 2 places)

    // The stored code; when missing, the job's sales currency or the primary currency,
    // stored and given to every line.
    QString currencyCode();
    // Refused (alert, false) while payments are allocated to the document, and for a
    // currency amounts cannot be kept in (no rate), unless the code is kept from the parent
    // the document is made from. An empty code removes the stored one, so the document
    // follows the job's currency again.
    enum class CurrencyChoice { New, KeptFromParent };
    bool setCurrencyCode(const QString &code, CurrencyChoice choice = CurrencyChoice::New);
    // Stores the currency it reads while it stores none (its job's, or the primary one), so
    // that a change of the primary leaves it in the currency it was made in. Unsaved; true
    // when it stored one.
    bool keepCurrencyCode();
    std::shared_ptr<ZVBRCurrency> currency();

    Decimal subtotal();
    Decimal subtotalInPrimaryCurrency();
    Decimal costOfGoodsTotal();
    Decimal costOfGoodsTotalInPrimaryCurrency();
    Decimal additionalCostsTotal();
    Decimal additionalCostsTotalInPrimaryCurrency();
    Decimal discountTotal();
    Decimal discountTotalInPrimaryCurrency();
    Decimal taxTotal();
    Decimal taxTotalInPrimaryCurrency();
    Decimal taxTotalForTaxID(const QVariant &taxID);
    Decimal total();
    Decimal totalInPrimaryCurrency();
    // Lines whose product is in the grouping.
    Decimal subtotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal costOfGoodsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal additionalCostsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal discountTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal taxTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal totalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping);
    Decimal subtotalForTimeBasedLineItems();
    Decimal subtotalForNonTimeBasedLineItems();
    // Not rounded.
    Decimal profitTotal();
    Decimal unitsTotalForTimeBasedLineItems();
    // Profit over the lines' total before tax, both in the primary currency; nullopt when
    // that total is not above 0.
    std::optional<Decimal> effectiveMargin();
    QList<std::shared_ptr<ZVBRLineItem>> timeBasedLineItems() const;
    QList<std::shared_ptr<ZVBRLineItem>> nonTimeBasedLineItems() const;
    // The taxes the lines use, in order of first use, those with a rate above 0.
    QList<std::shared_ptr<ZVBRTax>> appliedTaxes() const;

    // ---- Tax rates kept once the document has gone out (ZVBRDocument+KeptTaxes.cpp)
    // A document goes out when its PDF is stored, it is sent or a payment is allocated to it.
    // From then on its figures are those it went out with: its lines' taxes read at the rates
    // they had then, and a line without a tax of its own reads the default tax of then,
    // whatever is later done to a tax or to the default. A draft reads the taxes as they are.

    // Whether the document reads kept rates.
    bool keepsTaxRates() const;
    // The tax under the ID as this document reads it: with the rate it keeps for it, if any;
    // nullptr for no ID or an ID that names no tax.
    std::shared_ptr<ZVBRTax> taxWithTaxID(const QVariant &taxID) const;
    // The tax a line without one of its own reads: the kept default (invalid when there was
    // none), else the default tax now.
    QVariant defaultTaxID() const;
    // Keeps the rate of each tax its lines use that it keeps none for yet (rates kept before
    // stay as they are) and, the first time, the default tax. Writes the row when something
    // new is kept; the caller's save stores it, with the change that sends the document out.
    void keepTaxRates();
    // The places its unit prices and currency rates are rounded to: those it went out with,
    // kept by keepTaxRates, so that a rounding setting changed later moves none of its figures;
    // a draft (or a document that went out before it kept them) reads today's settings.
    int unitPricePlaces() const;
    int currencyRatePlaces() const;
    // The documents that keep a rate of the tax, or of a consolidated tax made of it.
    static QList<std::shared_ptr<ZVBRDocument>> documentsKeepingRateOfTax(const ZVBRTax &tax);
    // The documents in the currency that have gone out: they keep the rate they were priced at.
    static qsizetype documentsKeepingRateOfCurrency(const QString &currencyCode);
    QString subtotalString();
    QString taxTotalString();
    QString totalString();
    QString taxTotalStringForTaxID(const QVariant &taxID);
    QString outstandingBalanceString();
    QString paymentTotalString();
    // The number formatter for the document currency.
    ZVBRNumberFormatter currencyFormatter();
    QString currencyAccountString();
    // Sum of the lines' values subject to rights-usage fees, rounded.
    Decimal subtotalForBURApplicableLineItems();
    // Groups for report templates: {"grouping", "name", "lineItems", "total", "totalString"}
    // by the grouping's display order, lines without a grouping last under "Miscellaneous".
    QVariantList lineItemsByProductGrouping();
    // Keeps one "Additional Usage Fees" line on an invoice in step with the rights-usage
    // percentage (none without the sibling plug-in): created or repriced while the
    // percentage and the applicable subtotal are above 0, deleted otherwise.
    void refreshAdditionalBURLineItems();
    // Where the percentage comes from when set; otherwise the rights-usage connector.
    using BaseUsageRateProvider = std::function<std::optional<Decimal>(const std::shared_ptr<GWEstimate> &)>;
    static void setBaseUsageRateProvider(BaseUsageRateProvider provider);

    // ---- Payment, stock and accounting status (ZVBRDocument+Status.cpp)

    // Payment status codes; payment texts add "Overdue" for late unpaid invoices.
    enum PaymentStatus : unsigned { Unpaid = 0, PartPaid = 1, Paid = 2, PaymentNotRequired = 3 };
    // Stock fulfilment codes.
    enum FulfillmentStatus : unsigned { Unfulfilled = 0, PartFulfilled = 1, Fulfilled = 2, FulfillmentNotRequired = 3 };

    // The allocations of payments to this document (found by their link to the estimate).
    QList<std::shared_ptr<ZVBRPaymentAllocation>> paymentAllocations() const;
    // The allocation IDs recorded in the document ("paymentAllocationIDs"), in the order added.
    QVariantList paymentAllocationIDs() const;
    // Append an ID not yet listed / remove a listed one, then save; otherwise nothing.
    void addToPaymentAllocations(ZVBRPaymentAllocation &allocation);
    void removeFromPaymentAllocations(ZVBRPaymentAllocation *allocation);
    // Sum of the allocated amounts, not rounded.
    Decimal paymentTotal() const;
    // total minus paymentTotal, rounded to 2 places.
    Decimal outstandingBalance();
    // The balance over primaryConversionRate, rounded; nothing when no rate at all is known,
    // never the balance read as if it were in the primary currency.
    std::optional<Decimal> outstandingBalanceInPrimaryCurrency();
    std::optional<Decimal> outstandingBalanceInPrimaryCurrency(const Decimal &balance);
    // The rate the document's amounts convert to the primary currency at (an amount A of it
    // is A ÷ rate): for a document that has gone out (keepsTaxRates), the rate its lines were
    // priced at (its total over its primary total), whatever the rate is now; else its
    // currency's rate, the last one of a currency made inactive or removed; for a currency
    // without any rate, the rate its lines were priced at. Nothing when neither is known: never 1 by default, so that no
    // amount is read as if it were in the primary currency.
    std::optional<Decimal> primaryConversionRate();
    struct Balance;
    struct LineReading;
    // The same from a reading of the balance already made (its total, and its lines when
    // kept), so that a report reads no line twice.
    std::optional<Decimal> primaryConversionRate(const Balance &figures, const LineReading *lines);
    // total, paymentTotal and outstandingBalance from one reading of the lines and the
    // allocations, for a list or report that shows them side by side: each of the three
    // reads every line again.
    // With WithPrimaryCurrency, totalInPrimaryCurrency from the same reading too (none where
    // the currency's rate cannot convert).
    struct Balance
    {
        Decimal total;
        Decimal paymentTotal;
        Decimal outstandingBalance;
        std::optional<Decimal> totalInPrimaryCurrency;
    };
    enum class BalanceReading { Plain, WithPrimaryCurrency };
    Balance balance(BalanceReading reading = BalanceReading::Plain);
    // The lines and each line's tax as one reading of the balance found them, kept by a caller
    // that wants the total in the primary currency of only some of the documents it judged:
    // worked out from this reading, nothing is read again.
    struct LineReading
    {
        QList<std::shared_ptr<ZVBRLineItem>> lines;
        std::vector<Decimal> taxTotals;
    };
    Balance balance(BalanceReading reading, LineReading *kept);
    // totalInPrimaryCurrency of the balance from that reading (none where the currency's rate
    // cannot convert).
    std::optional<Decimal> totalInPrimaryCurrency(const LineReading &reading);
    // The latest payment date among the allocations; null without allocations.
    QDateTime lastPaymentDate() const;
    // Invoices and supplier orders only; every other type is not required.
    unsigned paymentStatus();
    // Empty for types other than invoices and supplier orders; "Overdue" for an unpaid or
    // part-paid invoice past its due date.
    QString paymentStatusString();

    // Whether some line has been fulfilled.
    bool hasFulfilledLineItems() const;
    bool hasPendingLineItems() const;
    // Invoices and supplier orders under stock control; otherwise not required, with no text.
    unsigned stockFulfillmentStatus();
    QString stockFulfillmentStatusString();
    // Invoices and sales orders under stock control: 3 no line short, 2 some, 1 every line;
    // 0 otherwise.
    unsigned stockAvailabilityStatus();
    // The same from the statuses of lineItems() already asked (ZVBRLineItem::stockAvailabilityStatus).
    unsigned stockAvailabilityStatus(const QList<int> &lineStatuses);

    // Marked as sent to accounting by hand ("accountingStatusOverride"); the setter saves.
    bool accountingStatusOverride() const;
    void setAccountingStatusOverride(bool sent);
    // True when marked by hand, else the accounting connector's answer; false without one.
    bool accountingStatus();
    // A locked document (one with a PDF) goes to the connector, as a document when it takes
    // documents, else as its estimate; nothing without a connector. An unlocked one opens
    // the PDF preview so that the user creates the PDF first.
    void sendToAccountingPlugin();
    // The connector the accounting sibling bridge installs (nullptr: none installed).
    static void setAccountingConnector(std::shared_ptr<ZVBRAccountingConnector> connector);
    static std::shared_ptr<ZVBRAccountingConnector> accountingConnector();
    // How the PDF preview is opened: the editor installs the preview dialog, tests replace it.
    using PreviewPresenter = std::function<void(const std::shared_ptr<ZVBRDocument> &)>;
    static void setPreviewPresenter(PreviewPresenter presenter);

    // Key-value reads of the status values; invalid for other keys.
    QVariant statusValueForKey(const QString &key);

    // ---- end of payment, stock and accounting status

    // ---- PDF (ZVBRDocument+PDF.cpp)
    // The document goes out as a PDF rendered from a report template for its type: an
    // "Estimate" template with the one-print behaviour whose "ZVBRDocumentType" is the
    // type's report-template key.

    // Keys of the create-PDF options: a flag per layout option ("showDocumentName"...), in
    // the order the create-PDF dialog walks them, and the three values.
    static QStringList layoutOptionKeys();
    static constexpr const char *HeaderTextOption = "headerText";
    // The chosen bank account's and terms record's IDs.
    static constexpr const char *BankAccountOption = "bankAccount";
    static constexpr const char *TermsAndConditionsOption = "termsAndConditions";

    QList<std::shared_ptr<MCReportWrapper>> availableReportWrappers();
    static QList<std::shared_ptr<MCReportWrapper>> reportWrappersForDocumentType(unsigned typeCode);
    // A generator over this document with the arguments plus the two currency formatters;
    // with layout options, the template's pre-extraction script gets the statements that
    // hide what the options leave out (after a marker line that replaces an earlier
    // generated block), and "headerText", "bankAccount" and "termsAndConditions" come from
    // the options (the records as template dictionaries).
    std::shared_ptr<MCReportGenerator> reportGeneratorForReportWrapper(const std::shared_ptr<MCReportWrapper> &wrapper,
                                                                       const QVariantMap &arguments,
                                                                       const std::optional<QVariantMap> &layoutOptions);
    // The statements the options give for a layout (without the marker line).
    static QString layoutScriptForOptions(const QVariantMap &options, const MCReportLayout &layout);
    // Renders the PDF first; only once it is made is a missing number assigned, the PDF stored
    // (which locks the document), the status set to "sent", the template and options
    // remembered and the opportunity's summary line replaced: all
    // in one transaction with the counter's advance, so a failure uses up no number.
    // Without a template: the only one, the user's choice of several, or the no-template
    // alert. A failure is shown to the user. Saves the object context. `show` opens the
    // PDF. `beforeRendering` runs once the PDF is known to render, inside the same
    // transaction and before the PDF that is stored is rendered, so the PDF shows what it
    // changes (stock fulfilled for the invoice); when that rendering fails, the transaction
    // takes its changes back. Returns whether a PDF was stored.
    bool createPDFForReportWrapper(std::shared_ptr<MCReportWrapper> wrapper,
                                   const QVariantMap &options, bool show,
                                   const std::function<void()> &beforeRendering = {});
    // The stored PDF titled with the document's name; nullopt when none is stored.
    std::optional<ZVBRPDFDocument> pdfDocument();
    QString reportWrapperName() const;
    QVariantMap reportWrapperArguments() const;
    // "<number>-<name>.pdf" ("<name>.pdf" without a number), slashes removed.
    QString pdfFileName();
    // The PDF step's stores (see createPDFForReportWrapper); nothing saved.
    bool storeGeneratedPDF(MCReportGenerator &generator,
                           const std::shared_ptr<MCReportWrapper> &wrapper,
                           const QVariantMap &options, QByteArray *data, QString *failure);
    static Interaction::Alert noTemplateFoundErrorAlert();
    static Interaction::Alert multipleTemplatesFoundErrorAlert(const QList<std::shared_ptr<MCReportWrapper>> &wrappers);

    // Key-value access by property name, for report templates and predicates.
    QVariant valueForKey(const QString &key) const override;
    bool setValueForKey(const QVariant &value, const QString &key) override;

private:
    ZVBRDocument() = default;

    enum class AllocationRemoval { None, First };
    [[nodiscard]] bool deleteDocument(AllocationRemoval allocations);

    QString stringForKey(const QString &key) const;
    std::shared_ptr<DLPObject> objectForReferenceKey(const QString &key) const;
    void setReferenceForKey(const std::shared_ptr<DLPObject> &object, const QString &key);
    // The party the estimate's send-to follows for this type; false for a type without one.
    bool sendToPartyByType(std::shared_ptr<DLPObject> *party);
    // Key-value reads and writes of the party and address keys; invalid / false for others.
    QVariant partyValueForKey(const QString &key);
    bool setPartyValueForKey(const QVariant &value, const QString &key);
    // Stores (an invalid or empty value removes the key) and writes the row.
    void setValueInData(const QVariant &value, const QString &key);
    // The data row for a write: the one kept, else one another wrapper made meanwhile, else a
    // new one (saved with the write's own save). Reading never makes one.
    std::shared_ptr<GWConnectorMap> dataRow();
    // The row of the estimate as the host holds it now, if any.
    std::shared_ptr<GWConnectorMap> existingDataRow() const;
    // A party (and its address) a reader took from the job into this copy: kept apart from
    // this user's changes and stored with the document's next write only where the row has no
    // party of that role by then.
    void keepTakenParty(const QString &partyKey, const QVariantMap &before);
    // m_objectData without the taken parties the user has not changed since (those go into
    // *taken), for the merge of this user's own changes.
    QVariantMap withoutTakenParties(QHash<QString, QVariantMap> *taken) const;
    // Writes the taken parties where the row has none of their role; the estimate's host
    // party follows. The row's dictionary now, or nullopt when it cannot be written.
    std::optional<QVariantMap> storeTakenParties(GWConnectorMap &row,
                                                 const QHash<QString, QVariantMap> &taken);
    // The warehouse a document of the job (none: on no job) reads while it has none stored.
    static QVariant fallbackWarehouseID(const std::shared_ptr<GWOpportunity> &job);
    // The job's sales currency, else the primary currency.
    QString defaultCurrencyCode();
    // Saves the estimate's object context; false (logged) when it cannot.
    bool saveContext();
    // The kept rate of the tax; nullopt when the document keeps none for it.
    std::optional<Decimal> keptTaxRate(const QVariant &taxID) const;
    std::optional<Decimal> primaryConversionRate(const Balance *figures, const LineReading *lines);
    // A document that is a draft again (no PDF, no payment) reads the taxes as they are.
    void releaseTaxRatesOfDraft();
    void editPaymentAllocationIDs(const QVariant &id, bool add);
    // `edit` applied to the plan now and again, at the save, to the plan as stored then.
    void editPaymentPlan(const std::function<void(QVariantList &plan)> &edit);

    std::shared_ptr<GWEstimate> m_estimate;
    QVariantMap m_objectData;
    // The dictionary as this wrapper last read or wrote it: what differs from it in
    // m_objectData is this wrapper's own change; the rest is taken from the stored row.
    QVariantMap m_baseData;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    // Per party key: the entries keepTakenParty kept.
    QHash<QString, QVariantMap> m_takenParties;
    mutable QVariant m_estimateID;
};

using ZVBRDocumentPtr = std::shared_ptr<ZVBRDocument>;

// Sets the step that re-expresses the records' figures when the primary currency changes.
// Installed when documents are linked in at all, and again at class registration.
void zvbrInstallPrimaryCurrencyChange();
