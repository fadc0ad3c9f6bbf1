// The parties of a document, their attention-to persons and addresses, and the estimate's
// send-to that follows them.

#include "ZVBRDocument.h"
#include "ZVBRDocument+ReadAhead.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "MCUserDefaults+ZVKF.h"
#include "ZVBRHelper.h"

#include <QHash>
#include <array>

namespace {

using Role = ZVBRDocument::AddressRole;
using Field = ZVBRDocument::AddressField;

// Each of these keys holds a string reference to a record, the form objectForReferenceKey
// resolves. An absent key means the role has no party of its own.
const QString PrimaryContactKey = QStringLiteral("primaryContactStringID");
const QString BillingContactKey = QStringLiteral("billingContactStringID");
const QString ShippingContactKey = QStringLiteral("shippingContactStringID");
const QString PrimaryAttentionKey = QStringLiteral("primaryAttentionToPersonStringID");
const QString BillingAttentionKey = QStringLiteral("billingAttentionToPersonStringID");
const QString ShippingAttentionKey = QStringLiteral("shippingAttentionToPersonStringID");

// The roles and fields both parsers walk. Three roles times five fields gives fifteen key pairs,
// compared one by one on each lookup.
constexpr std::array<Role, 3> Roles{Role::Recipient, Role::Billing, Role::Shipping};
constexpr std::array<Field, 5> Fields{Field::Street, Field::City, Field::State, Field::Postcode, Field::Country};

QString rolePrefix(Role role)
{
    switch (role) {
    case Role::Recipient:
        return QStringLiteral("recipient");
    case Role::Billing:
        return QStringLiteral("billing");
    case Role::Shipping:
        return QStringLiteral("shipping");
    }
    // Reached only by a value outside the enumerators. The empty prefix then makes no real key.
    return {};
}

QString fieldName(Field field)
{
    switch (field) {
    case Field::Street:
        return QStringLiteral("Street");
    case Field::City:
        return QStringLiteral("City");
    case Field::State:
        return QStringLiteral("State");
    case Field::Postcode:
        return QStringLiteral("Postcode");
    case Field::Country:
        return QStringLiteral("Country");
    }
    return {};
}

// For example, Billing gives "billingAddressID", the key holding the stored address's primary key.
QString addressIDKey(Role role)
{
    return rolePrefix(role) + QStringLiteral("AddressID");
}

QString hostFieldValue(const GWGeoAddress &address, Field field)
{
    switch (field) {
    case Field::Street:
        return address.street();
    case Field::City:
        return address.city();
    case Field::State:
        return address.state();
    case Field::Postcode:
        return address.postcode();
    case Field::Country:
        return address.country();
    }
    return {};
}

// A null party gives nullptr. So does a party whose defaultGeoAddress does not unwrap to a
// GWGeoAddress.
std::shared_ptr<GWGeoAddress> defaultAddressOf(const std::shared_ptr<DLPObject> &party)
{
    if (!party)
        return nullptr;
    return KVC::unwrap<GWGeoAddress>(party->valueForKey(QStringLiteral("defaultGeoAddress")));
}

// "recipientCustomAddressStreet" → role and field; false for any other key.
bool parseCustomKey(const QString &key, Role *role, Field *field)
{
    for (Role r : Roles) {
        for (Field f : Fields) {
            // customAddressKey(Recipient, Street) is "recipientCustomAddressStreet". The first
            // matching pair fills the outputs, which are left untouched when nothing matches.
            if (key == ZVBRDocument::customAddressKey(r, f)) {
                *role = r;
                *field = f;
                return true;
            }
        }
    }
    return false;
}

// "recipientStreet" → role and field.
bool parseLineKey(const QString &key, Role *role, Field *field)
{
    for (Role r : Roles) {
        for (Field f : Fields) {
            // For example, Shipping and City give "shippingCity", the key addressLine answers.
            if (key == rolePrefix(r) + fieldName(f)) {
                *role = r;
                *field = f;
                return true;
            }
        }
    }
    return false;
}

// The data keys of a stored address for the role: its ID, and none of the typed-in lines.
void putAddress(QVariantMap &data, Role role, const std::shared_ptr<GWGeoAddress> &address)
{
    // A new address is saved first so that it has a primary key to store. The save's result is
    // ignored: if the address still has no key, the ID entry is removed, as for a null address.
    if (address && !address->hasPrimaryKey() && address->objectContext())
        (void)address->objectContext()->saveChanges(); // its key, read next, tells
    if (address && address->hasPrimaryKey())
        data.insert(addressIDKey(role), address->primaryKey());
    else
        data.remove(addressIDKey(role));
    // The typed-in lines of the role are always cleared, so a stored address, or none, replaces
    // them.
    for (Field field : Fields)
        data.remove(ZVBRDocument::customAddressKey(role, field));
}

// A party taken from the job when the document has none is this copy's default, not a
// choice: what it wrote into `data` since `base` is stored over the row as stored at the save
// only where the row has no party under `partyKey` then, so a party another user chose for
// the document meanwhile stays.
} // namespace

// Records what taking a party changed since `before`, under the party's key. A later taking for
// the same key replaces the earlier record. A taking that changed nothing records nothing.
void ZVBRDocument::keepTakenParty(const QString &partyKey, const QVariantMap &before)
{
    const QVariantMap changes = zvbrChangedKeys(before, m_objectData);
    if (!changes.isEmpty())
        m_takenParties.insert(partyKey, changes);
}

// Builds the data to store: each taken change still as it was taken is put back to its m_baseData
// value, or removed if the base lacks the key. Those changes are reported in `taken`, which must
// be non-null, for storeTakenParties. For example, suppose the record taken was {contact
// "Contact-5", address 9} and the address has since been set to 11. Then only the contact is
// reverted and reported, and 11 is stored as the user's choice.
QVariantMap ZVBRDocument::withoutTakenParties(QHash<QString, QVariantMap> *taken) const
{
    QVariantMap mine = m_objectData;
    for (auto it = m_takenParties.cbegin(); it != m_takenParties.cend(); ++it) {
        // A party the user chose since is the user's change, its address with it.
        if (m_objectData.value(it.key()) != it.value().value(it.key()))
            continue;
        QVariantMap unchanged;
        for (auto entry = it.value().cbegin(); entry != it.value().cend(); ++entry) {
            // An invalid value in the record marks a key that taking removed. It counts as
            // unchanged only while the key is still absent.
            const bool removed = !entry.value().isValid();
            if (removed ? m_objectData.contains(entry.key())
                        : m_objectData.value(entry.key()) != entry.value())
                continue;
            unchanged.insert(entry.key(), entry.value());
            // The base value, or its absence, is what goes out for this key. So a taken default
            // never overwrites the row unless storeTakenParties applies it.
            if (m_baseData.contains(entry.key()))
                mine.insert(entry.key(), m_baseData.value(entry.key()));
            else
                mine.remove(entry.key());
        }
        taken->insert(it.key(), unchanged);
    }
    return mine;
}

std::optional<QVariantMap> ZVBRDocument::storeTakenParties(GWConnectorMap &row,
                                                           const QHash<QString, QVariantMap> &taken)
{
    // The edit runs on the row as stored at the save. Each taken party's changes apply only where
    // that stored row has no entry under the party key.
    const auto stored = zvbrEditForeignIDOnSave(row, [taken](QVariantMap &dictionary) {
        for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
            if (!dictionary.contains(it.key()))
                zvbrApplyChangedKeys(dictionary, it.value());
        }
    });
    // Nothing stored means no send-to change, and nullopt tells the caller.
    if (!stored)
        return std::nullopt;
    // The estimate is sent to the party of the role its type sends to, as a choice would set.
    const QString sentTo = (isInvoice() || isProforma()) ? BillingContactKey
                           : isPackingSlip()            ? ShippingContactKey
                                                        : QString();
    // The send-to is set only when that role's party was taken, the estimate has no send-to yet,
    // and the stored row still holds the taken party rather than one another user chose.
    if (!sentTo.isEmpty() && taken.contains(sentTo) && !m_estimate->sendTo()
        && stored->value(sentTo) == taken.value(sentTo).value(sentTo)) {
        const QVariantMap mine = m_objectData;
        // The stored data stands in briefly, so that objectForReferenceKey resolves the reference
        // as stored. The copy's own data is put back before the party is used.
        m_objectData = *stored;
        const auto party = objectForReferenceKey(sentTo);
        m_objectData = mine;
        if (party)
            m_estimate->setSendTo(party);
    }
    return stored;
}

// For example, Billing and Postcode give "billingCustomAddressPostcode".
QString ZVBRDocument::customAddressKey(AddressRole role, AddressField field)
{
    return rolePrefix(role) + QStringLiteral("CustomAddress") + fieldName(field);
}

std::shared_ptr<DLPObject> ZVBRDocument::objectForReferenceKey(const QString &key) const
{
    const QString reference = stringForKey(key);
    // Uses the estimate's context when it has one and falls back to the helper's otherwise. An
    // empty reference or no context gives nullptr.
    DLPObjectContext *context = m_estimate && m_estimate->objectContext() ? m_estimate->objectContext()
                                                                           : ZVBRHelper::objectContext();
    if (reference.isEmpty() || !context)
        return nullptr;
    return context->objectForStringReferenceIdentifier(reference);
}

// A null object, or one left without a reference after the save, removes the key. The role then
// reads as having no party of its own.
void ZVBRDocument::setReferenceForKey(const std::shared_ptr<DLPObject> &object, const QString &key)
{
    // A record gets its reference with its key.
    if (object && !object->hasPrimaryKey() && object->objectContext())
        (void)object->objectContext()->saveChanges(); // its key, read next, tells
    const QString reference = object ? object->stringReferenceIdentifier() : QString();
    if (reference.isEmpty())
        m_objectData.remove(key);
    else
        m_objectData.insert(key, reference);
}

// Prefetches the primary, billing and shipping contacts of all the documents in one read per
// entity, to save fetching each in turn later. Attention-to persons are not included.
void zvbrReadPartiesOfDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return;
    // "Organization-12": the entity and the key of each reference, gathered by entity.
    QHash<QString, QList<qint64>> keysByEntity;
    for (const auto &document : documents) {
        if (!document)
            continue;
        for (const QString &key : {PrimaryContactKey, BillingContactKey, ShippingContactKey}) {
            const QString reference = document->objectData().value(key).toString();
            // "Organization-12" splits at its last dash into the entity "Organization" and key 12.
            // A reference with no dash, a leading dash, a non-numeric tail or a key of 0 or less
            // is skipped.
            const qsizetype dash = reference.lastIndexOf(QLatin1Char('-'));
            bool ok = false;
            const qint64 recordKey = dash > 0 ? reference.mid(dash + 1).toLongLong(&ok) : 0;
            if (ok && recordKey > 0)
                keysByEntity[reference.left(dash)].append(recordKey);
        }
    }
    for (auto it = keysByEntity.cbegin(); it != keysByEntity.cend(); ++it)
        context->prefetchObjectsForEntityNamed(it.key(), it.value());
}

// A stored key, even one that no longer resolves, is answered as stored. Otherwise the party comes
// from the estimate's send-to, or else from the job's primary contact. It is recorded as taken, so
// the save reverts it unless the user changes it. A null party removes the key, so the next call
// looks again.
std::shared_ptr<DLPObject> ZVBRDocument::primaryContact()
{
    if (m_objectData.contains(PrimaryContactKey))
        return objectForReferenceKey(PrimaryContactKey);
    // Taken into this copy only: showing a document writes nothing.
    const QVariantMap before = m_objectData;
    std::shared_ptr<DLPObject> party = m_estimate->sendTo();
    if (!party) {
        if (const auto job = opportunity())
            party = zvbrPrimaryContact(*job);
    }
    setReferenceForKey(party, PrimaryContactKey);
    // The party's default address fills an empty recipient address only: an address typed
    // in on the document is not thrown away by reading its party.
    bool typedIn = false;
    // Any non-empty typed-in recipient line counts as an address typed in.
    for (Field field : Fields)
        typedIn = typedIn || !customAddress(Role::Recipient, field).isEmpty();
    const auto fallback = defaultAddressOf(party);
    if (!recipientAddress() && !typedIn && fallback)
        putAddress(m_objectData, Role::Recipient, fallback);
    keepTakenParty(PrimaryContactKey, before);
    return party;
}

// The recipient address is reset to the new contact's default, which is cleared for a null
// contact. The send-to follows only for the types sendToPartyByType sends to the primary contact.
void ZVBRDocument::setPrimaryContact(const std::shared_ptr<DLPObject> &contact)
{
    setReferenceForKey(contact, PrimaryContactKey);
    setRecipientAddress(defaultAddressOf(contact));
    switch (documentTypeCode()) {
    case Quote:
    case SalesOrder:
    case SupplierOrder:
    case OrderAcknowledgement:
        m_estimate->setSendTo(contact);
        break;
    default:
        break;
    }
}

// Unlike primaryContact, there is no send-to fallback, and nothing is written unless the job gives
// a party. The party's default replaces the billing address: with no default, the ID is removed
// and the typed lines are cleared.
std::shared_ptr<DLPObject> ZVBRDocument::billingContact()
{
    if (m_objectData.contains(BillingContactKey))
        return objectForReferenceKey(BillingContactKey);
    const auto job = opportunity();
    const auto party = job ? zvbrBillingContact(*job) : nullptr;
    // The typed-in billing lines are cleared along with taking the party, but that change is
    // recorded as taken too, so the save can revert it.
    if (party) {
        const QVariantMap before = m_objectData;
        setReferenceForKey(party, BillingContactKey);
        putAddress(m_objectData, Role::Billing, defaultAddressOf(party));
        keepTakenParty(BillingContactKey, before);
    }
    return party;
}

void ZVBRDocument::setBillingContact(const std::shared_ptr<DLPObject> &contact)
{
    setReferenceForKey(contact, BillingContactKey);
    setBillingAddress(defaultAddressOf(contact));
    if (isInvoice() || isProforma())
        m_estimate->setSendTo(contact);
}

// Works as billingContact does, for the shipping role, which packing slips are sent to.
std::shared_ptr<DLPObject> ZVBRDocument::shippingContact()
{
    if (m_objectData.contains(ShippingContactKey))
        return objectForReferenceKey(ShippingContactKey);
    const auto job = opportunity();
    const auto party = job ? zvbrShippingContact(*job) : nullptr;
    if (party) {
        const QVariantMap before = m_objectData;
        setReferenceForKey(party, ShippingContactKey);
        putAddress(m_objectData, Role::Shipping, defaultAddressOf(party));
        keepTakenParty(ShippingContactKey, before);
    }
    return party;
}

void ZVBRDocument::setShippingContact(const std::shared_ptr<DLPObject> &contact)
{
    setReferenceForKey(contact, ShippingContactKey);
    setShippingAddress(defaultAddressOf(contact));
    if (isPackingSlip())
        m_estimate->setSendTo(contact);
}

// A reference that resolves to something other than a GWContact gives nullptr.
std::shared_ptr<GWContact> ZVBRDocument::primaryAttentionToPerson() const
{
    return std::dynamic_pointer_cast<GWContact>(objectForReferenceKey(PrimaryAttentionKey));
}

void ZVBRDocument::setPrimaryAttentionToPerson(const std::shared_ptr<GWContact> &person)
{
    setReferenceForKey(person, PrimaryAttentionKey);
    // Attention-to persons are stored at once through saveToConnectorMap, which the contact
    // setters here do not call.
    saveToConnectorMap();
}

std::shared_ptr<GWContact> ZVBRDocument::billingAttentionToPerson() const
{
    return std::dynamic_pointer_cast<GWContact>(objectForReferenceKey(BillingAttentionKey));
}

void ZVBRDocument::setBillingAttentionToPerson(const std::shared_ptr<GWContact> &person)
{
    setReferenceForKey(person, BillingAttentionKey);
    saveToConnectorMap();
}

std::shared_ptr<GWContact> ZVBRDocument::shippingAttentionToPerson() const
{
    return std::dynamic_pointer_cast<GWContact>(objectForReferenceKey(ShippingAttentionKey));
}

void ZVBRDocument::setShippingAttentionToPerson(const std::shared_ptr<GWContact> &person)
{
    setReferenceForKey(person, ShippingAttentionKey);
    saveToConnectorMap();
}

std::shared_ptr<DLPObject> ZVBRDocument::accountingContact()
{
    // Supplier orders account against the primary contact. Every other type uses the billing
    // contact.
    return isSupplierOrder() ? primaryContact() : billingContact();
}

std::shared_ptr<GWContact> ZVBRDocument::accountingAttentionToPerson()
{
    return isSupplierOrder() ? primaryAttentionToPerson() : billingAttentionToPerson();
}

std::shared_ptr<GWGeoAddress> ZVBRDocument::address(AddressRole role) const
{
    // The ID is read as a Decimal before becoming a key. A missing ID, or one toInt64 cannot give,
    // yields nullptr.
    const std::optional<Decimal> id = decimalFromVariant(m_objectData.value(addressIDKey(role)));
    const std::optional<qint64> key = id ? id->toInt64() : std::nullopt;
    DLPObjectContext *context = m_estimate && m_estimate->objectContext() ? m_estimate->objectContext()
                                                                           : ZVBRHelper::objectContext();
    if (!key || !context)
        return nullptr;
    return std::dynamic_pointer_cast<GWGeoAddress>(context->objectForEntityNamed(QStringLiteral("GeoAddress"), *key));
}

void ZVBRDocument::setAddress(AddressRole role, const std::shared_ptr<GWGeoAddress> &address)
{
    putAddress(m_objectData, role, address);
    // Unlike setCustomAddress, this stores the change at once through saveToConnectorMap.
    saveToConnectorMap();
}

QString ZVBRDocument::customAddress(AddressRole role, AddressField field) const
{
    return stringForKey(customAddressKey(role, field));
}

void ZVBRDocument::setCustomAddress(AddressRole role, AddressField field, const QString &value)
{
    // A null string removes the key. An empty but non-null string is stored as empty.
    setValueInData(value.isNull() ? QVariant() : QVariant(value), customAddressKey(role, field));
}

QString ZVBRDocument::addressLine(AddressRole role, AddressField field) const
{
    // A stored address with nothing in it (left blank, or emptied since) gives way to the
    // lines typed on the document, as the recipient pane shows them.
    if (const auto stored = address(role); stored && stored->hasContent())
        return hostFieldValue(*stored, field);
    // With no stored address, or an empty one, the typed-in line is given, which may itself be
    // empty.
    return customAddress(role, field);
}

QString ZVBRDocument::emailRecipientString()
{
    // Chooses the same party as accountingContact. A party with no default email address reads as
    // an empty string.
    const auto party = isSupplierOrder() ? primaryContact() : billingContact();
    if (!party)
        return {};
    const QVariant email = party->valueForKey(QStringLiteral("defaultEmailAddress"));
    return KVC::valueForKey(email, QStringLiteral("url")).toString();
}

// Types not listed return false and leave *party as it was. Reading the party may take one into
// the copy, as the getters do.
bool ZVBRDocument::sendToPartyByType(std::shared_ptr<DLPObject> *party)
{
    switch (documentTypeCode()) {
    case Quote:
    case SalesOrder:
    case SupplierOrder:
    case OrderAcknowledgement:
        *party = primaryContact();
        return true;
    case Invoice:
    case Proforma:
        *party = billingContact();
        return true;
    case PackingSlip:
        *party = shippingContact();
        return true;
    default:
        return false;
    }
}

void ZVBRDocument::updateEstimateSendToValues()
{
    for (const auto &document : allDocuments()) {
        // A document whose party is not known keeps the contact it is sent to: clearing that
        // would drop it from the contact's documents and balances.
        std::shared_ptr<DLPObject> party;
        // Only a found party replaces the send-to.
        if (document->sendToPartyByType(&party) && party)
            document->m_estimate->setSendTo(party);
    }
}

QVariant ZVBRDocument::partyValueForKey(const QString &key)
{
    Role role;
    Field field;
    // Custom address keys are tried before line keys. Both parsers run before the named keys
    // below.
    if (parseCustomKey(key, &role, &field))
        return customAddress(role, field);
    if (parseLineKey(key, &role, &field))
        return addressLine(role, field);
    if (key == QLatin1String("primaryContact"))
        return KVC::wrap(primaryContact());
    if (key == QLatin1String("billingContact"))
        return KVC::wrap(billingContact());
    if (key == QLatin1String("shippingContact"))
        return KVC::wrap(shippingContact());
    if (key == QLatin1String("primaryAttentionToPerson"))
        return KVC::wrap(primaryAttentionToPerson());
    if (key == QLatin1String("billingAttentionToPerson"))
        return KVC::wrap(billingAttentionToPerson());
    if (key == QLatin1String("shippingAttentionToPerson"))
        return KVC::wrap(shippingAttentionToPerson());
    if (key == QLatin1String("accountingContact"))
        return KVC::wrap(accountingContact());
    if (key == QLatin1String("accountingAttentionToPerson"))
        return KVC::wrap(accountingAttentionToPerson());
    if (key == QLatin1String("recipientAddress"))
        return KVC::wrap(recipientAddress());
    if (key == QLatin1String("billingAddress"))
        return KVC::wrap(billingAddress());
    if (key == QLatin1String("shippingAddress"))
        return KVC::wrap(shippingAddress());
    if (key == QLatin1String("emailRecipientString"))
        return emailRecipientString();
    return {};
}

bool ZVBRDocument::setPartyValueForKey(const QVariant &value, const QString &key)
{
    Role role;
    Field field;
    // An invalid value clears the typed line, and the key is always accepted.
    if (parseCustomKey(key, &role, &field)) {
        setCustomAddress(role, field, value.isValid() ? value.toString() : QString());
        return true;
    }
    const auto record = KVC::unwrap<DLPObject>(value);
    // A valid value that is not a record is refused. An invalid value means "none" and clears the
    // role.
    if (value.isValid() && !record)
        return false;
    const auto person = std::dynamic_pointer_cast<GWContact>(record);
    const auto address = std::dynamic_pointer_cast<GWGeoAddress>(record);
    // A party is a contact or an organization, or no record at all. Any other record is refused,
    // as is a non-contact for the attention keys or a non-address for the address keys.
    const bool party = !record || person || std::dynamic_pointer_cast<GWOrganization>(record);
    if (key == QLatin1String("primaryContact") && party)
        setPrimaryContact(record);
    else if (key == QLatin1String("billingContact") && party)
        setBillingContact(record);
    else if (key == QLatin1String("shippingContact") && party)
        setShippingContact(record);
    else if (key == QLatin1String("primaryAttentionToPerson") && (!record || person))
        setPrimaryAttentionToPerson(person);
    else if (key == QLatin1String("billingAttentionToPerson") && (!record || person))
        setBillingAttentionToPerson(person);
    else if (key == QLatin1String("shippingAttentionToPerson") && (!record || person))
        setShippingAttentionToPerson(person);
    else if (key == QLatin1String("recipientAddress") && (!record || address))
        setRecipientAddress(address);
    else if (key == QLatin1String("billingAddress") && (!record || address))
        setBillingAddress(address);
    else if (key == QLatin1String("shippingAddress") && (!record || address))
        setShippingAddress(address);
    else
        return false;
    // Reached only by keys accepted above. Anything else has already returned false.
    return true;
}
