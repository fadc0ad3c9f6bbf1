#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class DLPObject;
class Decimal;
class GWGeoAddress;
class GWOpportunity;
class GWProject;
class ZVBRLocation;
class ZVBRDocument;
class ZVBRRetainerPayment;

// The job settings of an opportunity (parties, chosen addresses, location, sales currency,
// warehouse, client order number, the window-quoting statistics): one dictionary per
// opportunity, keyed by its ID as decimal text, inside the user-defaults dictionary
// "ZVBROpportunityData" shared by every user of the database. Nothing is cached: every call
// reads the store again, so these functions and ZVBRObjective always agree.

inline constexpr const char *ZVBROpportunityDataKey = "ZVBROpportunityData";

// The opportunity's entry (empty when there is none, or the opportunity has no ID yet).
QVariantMap zvbrObjectData(const GWOpportunity &opportunity);
// Replaces the entry. An opportunity without an ID is saved first so that it gets one;
// false (nothing stored) when it still has none or the store refuses the write.
bool setZvbrObjectData(GWOpportunity &opportunity, const QVariantMap &data);
// Changes the data as it is stored now, read and written in one step of the database, so that
// what another user wrote meanwhile is never written over with an older copy.
bool zvbrUpdateObjectData(GWOpportunity &opportunity, const std::function<void(QVariantMap &data)> &edit);
// Changes one key of the entry (an invalid value removes it) and writes the entry back.
bool setZvbrObjectDataValue(GWOpportunity &opportunity, const QString &key, const QVariant &value);

// Lazy defaults, stored on first read: the primary currency code; the first active location
// (nothing stored and none without one); the empty string. A setter answers false when the
// store refused it (nothing stored then).
QString zvbrSalesCurrencyCode(GWOpportunity &opportunity);
[[nodiscard]] bool setZvbrSalesCurrencyCode(GWOpportunity &opportunity, const QString &currencyCode);
// What zvbrSalesCurrencyCode stores on first read, for many opportunities in one write: the
// primary currency code into each saved one's entry that has no code yet. Nothing is written
// when every one has its code. false when the store refuses the write.
bool zvbrStoreDefaultSalesCurrencyCodes(const QList<std::shared_ptr<GWOpportunity>> &opportunities);
std::optional<qint64> zvbrLocationID(GWOpportunity &opportunity);
[[nodiscard]] bool setZvbrLocationID(GWOpportunity &opportunity, std::optional<qint64> locationID);
// nullptr without a location ID.
std::shared_ptr<ZVBRLocation> zvbrLocation(GWOpportunity &opportunity);
QString zvbrClientOrderNumber(GWOpportunity &opportunity);
[[nodiscard]] bool setZvbrClientOrderNumber(GWOpportunity &opportunity, const QString &clientOrderNumber);
// Only while stock control is on: the stored warehouse, else the default warehouse's ID,
// which is then stored. With stock control off: none, and the setter changes nothing.
std::optional<qint64> zvbrWarehouseID(GWOpportunity &opportunity);
[[nodiscard]] bool setZvbrWarehouseID(GWOpportunity &opportunity, std::optional<qint64> warehouseID);
// What zvbrWarehouseID stores on first read, for many opportunities in one write: the default
// warehouse's ID into each saved one's entry that has no warehouse yet. Nothing is written
// with stock control off, without a default warehouse, or when every one has its warehouse.
// false when the store refuses the write.
bool zvbrStoreDefaultWarehouseIDs(const QList<std::shared_ptr<GWOpportunity>> &opportunities);

// Parties (people or organisations), stored by string reference identifier; nullptr when
// unset or no longer found. Setting nullptr removes the key. A setter answers false, storing
// nothing, when the party cannot be saved or the store refuses the write.
std::shared_ptr<DLPObject> zvbrPrimaryContact(const GWOpportunity &opportunity);
bool setZvbrPrimaryContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact);
std::shared_ptr<DLPObject> zvbrBillingContact(const GWOpportunity &opportunity);
bool setZvbrBillingContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact);
std::shared_ptr<DLPObject> zvbrShippingContact(const GWOpportunity &opportunity);
bool setZvbrShippingContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact);
// The primary party when it is an organisation, else the primary person's organisation.
std::shared_ptr<DLPObject> zvbrPrimaryContactOrg(const GWOpportunity &opportunity);

// Chosen host addresses, stored by primary key; nullptr when unset or gone. A setter answers
// false, storing nothing, when the address cannot be saved or the store refuses the write.
std::shared_ptr<GWGeoAddress> zvbrPrimaryGeoAddress(const GWOpportunity &opportunity);
bool setZvbrPrimaryGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address);
std::shared_ptr<GWGeoAddress> zvbrBillingGeoAddress(const GWOpportunity &opportunity);
bool setZvbrBillingGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address);
std::shared_ptr<GWGeoAddress> zvbrShippingGeoAddress(const GWOpportunity &opportunity);
bool setZvbrShippingGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address);
// The address to print for the role: the chosen one; else, when the settings name a label
// for the role, the party's last address with content carrying that label; else the
// party's default address; none without a party.
std::shared_ptr<GWGeoAddress> zvbrPrimaryGeoAddressForTemplate(const GWOpportunity &opportunity);
std::shared_ptr<GWGeoAddress> zvbrBillingGeoAddressForTemplate(const GWOpportunity &opportunity);
std::shared_ptr<GWGeoAddress> zvbrShippingGeoAddressForTemplate(const GWOpportunity &opportunity);

QString zvbrStatusString(const GWOpportunity &opportunity);
// The number of the opportunity's host estimates (supplier orders made for it are not).
qint64 zvbrDocumentCount(const GWOpportunity &opportunity);
// Its people and organisations, sorted by name.
QList<std::shared_ptr<DLPObject>> zvbrLinkedContacts(const GWOpportunity &opportunity);
QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWOpportunity &opportunity);

// The opportunity's documents (its own estimates and the supplier orders made for it) by
// creation date, and those of one kind.
QList<std::shared_ptr<ZVBRDocument>> zvbrDocuments(const GWOpportunity &opportunity);
// Quotes whose status is exactly "won".
QList<std::shared_ptr<ZVBRDocument>> zvbrWonQuotes(const GWOpportunity &opportunity);
QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWOpportunity &opportunity);
QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWOpportunity &opportunity);
// The invoices with money still due (an overpaid one is not).
QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWOpportunity &opportunity);

// Balances in the sales currency: the documents' balances in the primary currency, summed
// unrounded, converted and rounded once (so they may differ from ZVBRObjective's in the last
// place). The sale balance counts the outstanding invoices, the purchase balance every
// supplier order. A document whose currency has no rate is left out (logged); a sales
// currency without a rate leaves the figures in the primary currency, and the texts are
// formatted for it.
std::optional<Decimal> zvbrOutstandingSaleBalance(GWOpportunity &opportunity);
std::optional<Decimal> zvbrOutstandingPurchaseBalance(GWOpportunity &opportunity);
QString zvbrOutstandingSaleBalanceString(GWOpportunity &opportunity);
// The sale balance over every invoice but the given one, overpaid invoices included.
QString zvbrOutstandingSaleBalanceStringExcludingInvoice(GWOpportunity &opportunity, const ZVBRDocument &invoice);
QString zvbrOutstandingSaleBalanceStringExcludingEstimateID(GWOpportunity &opportunity, const QVariant &estimateID);
// A new saved project for the opportunity, which is marked won; nullptr when it cannot be saved.
std::shared_ptr<GWProject> zvbrCreateProject(GWOpportunity &opportunity);

// Lets report templates read the functions above by key ("zvbrOutstandingSaleBalance").
void zvbrRegisterOpportunityKeys();
