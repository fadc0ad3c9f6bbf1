#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class Decimal;
class DLPObject;
class GWConnectorMap;
class GWLineItem;
class GWUser;
class ZVBRDocument;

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
    Decimal fulfilledQuantity() const;
    Decimal reservedQuantity() const;

    QString derivedActivityID() const;
    void setDerivedActivityID(const QString &stringReferenceIdentifier);
    std::shared_ptr<DLPObject> derivedActivity() const;
    QVariant derivedActivityUserID() const;
    void setDerivedActivityUserID(const QVariant &userID);
    std::shared_ptr<GWUser> derivedActivityUser() const;
    // Whole seconds since 2001; 0 reads as no date.
    QDateTime derivedActivityDate() const;
    void setDerivedActivityDate(const QDateTime &date);

    // The stored flag (lines with a product answer with the product's flag once products
    // carry one).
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

    // Opens the line editor as a dialog; the completion runs when it closes.
    void showEditDialog(std::function<void(qint64 result)> completion = {});
    // Refused (alert) for invoice and supplier-order lines with fulfilled stock; otherwise
    // removes the line and its row and saves. Returns whether the line was deleted.
    bool deleteLineItem();

    QVariant valueForKey(const QString &key) const override;
    bool setValueForKey(const QVariant &value, const QString &key) override;

private:
    ZVBRLineItem() = default;

    void setValueInData(const QVariant &value, const QString &key, bool store = true);
    Decimal decimalForKey(const QString &key) const;

    std::shared_ptr<GWLineItem> m_lineItem;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    QVariantMap m_objectData;
};

using ZVBRLineItemPtr = std::shared_ptr<ZVBRLineItem>;
