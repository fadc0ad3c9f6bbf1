// A document's values by key, as reports and bindings read and write them.
#include "ZVBRDocument.h"

#include "Decimal.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "KeyValueCoding.h"
#include "ZVBRLineItem.h"
#include "ZVBRTax.h"

#include <QHash>
#include <functional>

// Lookup runs in order: the getter table, the Decimal figures, the text figures, the special keys,
// the status keys, and finally partyValueForKey. A key that none of them knows comes back as an
// invalid QVariant from partyValueForKey.
QVariant ZVBRDocument::valueForKey(const QString &key) const
{
    // Reads that fill in a default write it back, as the accessors do.
    auto *self = const_cast<ZVBRDocument *>(this);
    using Getter = std::function<QVariant(ZVBRDocument &)>;
    // Built once, on the first call, and shared by all documents. Each lambda takes the document
    // it is handed, so nothing in the table holds onto a particular instance.
    static const QHash<QString, Getter> getters {
        {QStringLiteral("estimateID"), [](ZVBRDocument &d) { return d.estimateID(); }},
        {QStringLiteral("estimateNumber"),
         [](ZVBRDocument &d) { return QVariant(d.estimateNumber()); }},
        {QStringLiteral("name"), [](ZVBRDocument &d) { return QVariant(d.name()); }},
        {QStringLiteral("displayName"), [](ZVBRDocument &d) { return QVariant(d.displayName()); }},
        {QStringLiteral("createDate"), [](ZVBRDocument &d) { return QVariant(d.createDate()); }},
        {QStringLiteral("dueDate"), [](ZVBRDocument &d) { return QVariant(d.dueDate()); }},
        {QStringLiteral("comment"), [](ZVBRDocument &d) { return QVariant(d.comment()); }},
        {QStringLiteral("terms"), [](ZVBRDocument &d) { return QVariant(d.terms()); }},
        {QStringLiteral("recipientReferenceNumber"),
         [](ZVBRDocument &d) { return QVariant(d.recipientReferenceNumber()); }},
        {QStringLiteral("deliveryReference"),
         [](ZVBRDocument &d) { return QVariant(d.deliveryReference()); }},
        {QStringLiteral("paymentPlanData"),
         [](ZVBRDocument &d) { return QVariant(d.paymentPlanData()); }},
        // Report pages and predicates read by key: the warehouse they see is not stored.
        {QStringLiteral("warehouseID"), [](ZVBRDocument &d) { return d.effectiveWarehouseID(); }},
        {QStringLiteral("primaryObjectiveName"),
         [](ZVBRDocument &d) { return QVariant(d.primaryObjectiveName()); }},
        {QStringLiteral("documentTypeCode"),
         [](ZVBRDocument &d) { return QVariant::fromValue(qint64(d.documentTypeCode())); }},
        {QStringLiteral("documentTypeDisplayString"),
         [](ZVBRDocument &d) { return QVariant(d.documentTypeDisplayString()); }},
        {QStringLiteral("dueDateLabelDisplayString"),
         [](ZVBRDocument &d) { return QVariant(d.dueDateLabelDisplayString()); }},
        {QStringLiteral("isQuote"), [](ZVBRDocument &d) { return QVariant(d.isQuote()); }},
        {QStringLiteral("isInvoice"), [](ZVBRDocument &d) { return QVariant(d.isInvoice()); }},
        {QStringLiteral("isProforma"), [](ZVBRDocument &d) { return QVariant(d.isProforma()); }},
        {QStringLiteral("isSalesOrder"),
         [](ZVBRDocument &d) { return QVariant(d.isSalesOrder()); }},
        {QStringLiteral("isSupplierOrder"),
         [](ZVBRDocument &d) { return QVariant(d.isSupplierOrder()); }},
        {QStringLiteral("isPackingSlip"),
         [](ZVBRDocument &d) { return QVariant(d.isPackingSlip()); }},
        {QStringLiteral("isOrderAcknowledgement"),
         [](ZVBRDocument &d) { return QVariant(d.isOrderAcknowledgement()); }},
        {QStringLiteral("statusString"),
         [](ZVBRDocument &d) { return QVariant(d.statusString()); }},
        {QStringLiteral("statusDisplayString"),
         [](ZVBRDocument &d) { return QVariant(d.statusDisplayString()); }},
        {QStringLiteral("approvedByID"), [](ZVBRDocument &d) { return d.approvedByID(); }},
        {QStringLiteral("approvalDate"),
         [](ZVBRDocument &d) { return QVariant(d.approvalDate()); }},
        {QStringLiteral("isLocked"), [](ZVBRDocument &d) { return QVariant(d.isLocked()); }},
        {QStringLiteral("objectData"), [](ZVBRDocument &d) { return QVariant(d.objectData()); }},
        {QStringLiteral("estimate"), [](ZVBRDocument &d) { return KVC::wrap(d.estimate()); }},
        {QStringLiteral("nativeEstimate"), [](ZVBRDocument &d) { return KVC::wrap(d.estimate()); }},
        {QStringLiteral("opportunity"), [](ZVBRDocument &d) { return KVC::wrap(d.opportunity()); }},
        {QStringLiteral("primaryObjective"),
         [](ZVBRDocument &d) { return KVC::wrap(d.primaryObjective()); }},
        {QStringLiteral("lineItems"),
         [](ZVBRDocument &d) {
             // Each line is wrapped for key-value reading. A document without lines gives an empty
             // list, not an invalid value.
             QVariantList list;
             for (const auto &line : d.lineItems())
                 list.append(KVC::wrap(line));
             return QVariant(list);
         }},
    };
    // The getter table is tried first, so a key found there never reaches the later tables, even
    // if one of them holds the same name.
    const auto found = getters.constFind(key);
    if (found != getters.cend())
        return (*found)(*self);
    using Figure = Decimal (ZVBRDocument::*)();
    // Pointers to non-const members that take no arguments and return Decimal. The result goes
    // through toVariant, so callers never see a Decimal held inside the QVariant itself.
    static const QHash<QString, Figure> figures{
        {QStringLiteral("subtotal"), &ZVBRDocument::subtotal},
        {QStringLiteral("subtotalInPrimaryCurrency"), &ZVBRDocument::subtotalInPrimaryCurrency},
        {QStringLiteral("costOfGoodsTotal"), &ZVBRDocument::costOfGoodsTotal},
        {QStringLiteral("costOfGoodsTotalInPrimaryCurrency"), &ZVBRDocument::costOfGoodsTotalInPrimaryCurrency},
        {QStringLiteral("additionalCostsTotal"), &ZVBRDocument::additionalCostsTotal},
        {QStringLiteral("additionalCostsTotalInPrimaryCurrency"), &ZVBRDocument::additionalCostsTotalInPrimaryCurrency},
        {QStringLiteral("discountTotal"), &ZVBRDocument::discountTotal},
        {QStringLiteral("discountTotalInPrimaryCurrency"), &ZVBRDocument::discountTotalInPrimaryCurrency},
        {QStringLiteral("taxTotal"), &ZVBRDocument::taxTotal},
        {QStringLiteral("taxTotalInPrimaryCurrency"), &ZVBRDocument::taxTotalInPrimaryCurrency},
        {QStringLiteral("total"), &ZVBRDocument::total},
        {QStringLiteral("totalInPrimaryCurrency"), &ZVBRDocument::totalInPrimaryCurrency},
        {QStringLiteral("subtotalForTimeBasedLineItems"), &ZVBRDocument::subtotalForTimeBasedLineItems},
        {QStringLiteral("subtotalForNonTimeBasedLineItems"), &ZVBRDocument::subtotalForNonTimeBasedLineItems},
        {QStringLiteral("profitTotal"), &ZVBRDocument::profitTotal},
        {QStringLiteral("unitsTotalForTimeBasedLineItems"), &ZVBRDocument::unitsTotalForTimeBasedLineItems},
        {QStringLiteral("subtotalForBURApplicableLineItems"), &ZVBRDocument::subtotalForBURApplicableLineItems},
    };
    // Calls the member through self, the const_cast pointer, because the figure members are not
    // const.
    if (const auto figure = figures.constFind(key); figure != figures.cend())
        return toVariant((self->*(*figure))());
    using Text = QString (ZVBRDocument::*)();
    // QString-returning members, wrapped directly in a QVariant.
    static const QHash<QString, Text> texts{
        {QStringLiteral("currencyCode"), &ZVBRDocument::currencyCode},
        {QStringLiteral("subtotalString"), &ZVBRDocument::subtotalString},
        {QStringLiteral("taxTotalString"), &ZVBRDocument::taxTotalString},
        {QStringLiteral("totalString"), &ZVBRDocument::totalString},
        {QStringLiteral("outstandingBalanceString"), &ZVBRDocument::outstandingBalanceString},
        {QStringLiteral("paymentTotalString"), &ZVBRDocument::paymentTotalString},
        {QStringLiteral("currencyAccountString"), &ZVBRDocument::currencyAccountString},
        {QStringLiteral("clientOrderNumber"), &ZVBRDocument::clientOrderNumber},
    };
    if (const auto text = texts.constFind(key); text != texts.cend())
        return QVariant((self->*(*text))());
    // A document without an effective margin gives an invalid QVariant rather than zero.
    if (key == QLatin1String("effectiveMargin")) {
        const auto margin = self->effectiveMargin();
        return margin ? toVariant(*margin) : QVariant();
    }
    if (key == QLatin1String("lineItemsByProductGrouping"))
        return self->lineItemsByProductGrouping();
    // Each applied tax is copied into a plain map of its object data. A kept rate then replaces
    // the map's "rate", so a template reads the rate the document went out with rather than the
    // current one.
    if (key == QLatin1String("appliedTaxes")) {
        QVariantList taxes;
        for (const auto &tax : self->appliedTaxes()) {
            QVariantMap data = tax->objectData();
            // A template reading the rate reads the one the document went out with.
            if (tax->hasKeptRate())
                data.insert(QStringLiteral("rate"), toVariant(tax->rate()));
            taxes.append(QVariant(data));
        }
        return taxes;
    }
    // Status keys are consulted before party keys, so a status key would shadow a party key with
    // the same name.
    if (QVariant status = self->statusValueForKey(key); status.isValid())
        return status;
    return self->partyValueForKey(key);
}

bool ZVBRDocument::setValueForKey(const QVariant &value, const QString &key)
{
    // Returns true for every key handled here, even when the setter leaves the value as it was.
    // The exceptions are currencyCode, which returns whether the change was accepted, and
    // accountingStatusOverride. An invalid value passed for estimateNumber, name, comment or
    // statusString arrives as an empty string via toString. documentTypeCode takes 0 from an
    // invalid value through toUInt.
    if (key == QLatin1String("estimateNumber"))
        setEstimateNumber(value.toString());
    else if (key == QLatin1String("name"))
        setName(value.toString());
    else if (key == QLatin1String("comment"))
        setComment(value.toString());
    else if (key == QLatin1String("recipientReferenceNumber"))
        setRecipientReferenceNumber(value.isValid() ? value.toString() : QString());
    else if (key == QLatin1String("deliveryReference"))
        setDeliveryReference(value.isValid() ? value.toString() : QString());
    else if (key == QLatin1String("statusString"))
        setStatusString(value.toString());
    else if (key == QLatin1String("documentTypeCode"))
        setDocumentTypeCode(value.toUInt());
    else if (key == QLatin1String("warehouseID"))
        setWarehouseID(value);
    else if (key == QLatin1String("currencyCode"))
        // Refused while payments are allocated (the document says so itself).
        return (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::QString)
            && setCurrencyCode(value.toString());
    else if (key == QLatin1String("accountingStatusOverride")) {
        // Refused by the database, the mark stays as stored.
        setAccountingStatusOverride(value.toBool());
        // Reading the mark back after setting it shows whether the write held. A refused write
        // leaves the stored mark, and false is returned.
        return accountingStatusOverride() == value.toBool();
    } else
        return setPartyValueForKey(value, key);
    // Reached by every key handled in this method except currencyCode, accountingStatusOverride
    // and party keys, each of which returns its own result.
    return true;
}
