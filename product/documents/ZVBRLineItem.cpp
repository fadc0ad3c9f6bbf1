/*
 * Wraps one host line item together with a per-line data dictionary, which is kept as JSON in a
 * connector-map row matched by app name, entity type and the line's key. Construction saves a new
 * line so it has a key, then finds or makes that row. Host fields pass straight through to
 * GWLineItem, while dictionary values live in m_objectData. m_baseData holds the dictionary as
 * last read or written, so saveToConnectorMap writes only the keys this wrapper changed.
 * readAgainLocked and deleteLineItem lock the rows inside the object context and read them again.
 * valueForKey and setValueForKey map string keys to these accessors, and fall back to the stock
 * keys.
 */
#include "ZVBRLineItem.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWUser.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRPlugin.h"
#include "ZVBRProductService.h"
#include "ZVBRRefusedSave.h"

#include <QHash>
#include <algorithm>

namespace {

// Names used inside the stored JSON dictionary: rows already written keep these names, so a
// renamed key reads as absent for them.
const QString LineItemOrderKey = QStringLiteral("lineItemOrder");
const QString LineItemGroupingIDKey = QStringLiteral("lineItemGroupingID");
const QString NotesKey = QStringLiteral("notes");
const QString ParentSalesOrderLineItemIDKey = QStringLiteral("parentSalesOrderLineItemID");
const QString InvoiceLineItemIDsKey = QStringLiteral("invoiceLineItemIDs");
const QString DerivedActivityIDKey = QStringLiteral("derivedActivityID");
const QString DerivedActivityUserIDKey = QStringLiteral("derivedActivityUserID");
const QString DerivedActivityDateKey = QStringLiteral("derivedActivityDate");
const QString IsTimeBasedKey = QStringLiteral("isTimeBased");
const QString DocumentTypeCodeKey = QStringLiteral("documentTypeCode");
const QString AdditionalBURKey = QStringLiteral("additionalBUR");
const QString SerialNumberDataKey = QStringLiteral("serialNumberData");

// Rows are created (addDataRow) and found (existingDataRow) under this name, so both must see the
// same value; without a plugin instance the fixed fallback is used.
QString appName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QStringLiteral("ZVBR");
}

// Anything decimalFromVariant reads as a number becomes an integer through toInt64; an empty
// optional when either step gives nothing.
std::optional<qint64> integerFromValue(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    return number ? number->toInt64() : std::nullopt;
}

// An invalid QVariant for anything that is not an integer, so callers can test isValid() instead
// of comparing with 0.
QVariant integerKey(const QVariant &value)
{
    const auto integer = integerFromValue(value);
    return integer ? QVariant::fromValue(*integer) : QVariant();
}

// A stored bool is taken as it is; otherwise any nonzero number is true (2 gives true, 0 false),
// and text or a missing value gives false.
bool boolFromValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    const auto number = decimalFromVariant(value);
    return number && !number->isZero();
}

// The line's data row, found by the line's key; nullptr where it has none.
std::shared_ptr<GWConnectorMap> existingDataRow(const GWLineItem &lineItem)
{
    const QString name = appName();
    const QString foreignID = QString::number(lineItem.primaryKey());
    const QString entityType = QString::fromLatin1(ZVBRLineItem::ConnectorMapEntityType);
    std::shared_ptr<GWConnectorMap> found;
    // Every map is checked and the last match is kept, so with two matching rows the later one in
    // connectorMaps() order is used.
    for (const auto &map : lineItem.connectorMaps()) {
        if (map->foreignAppName() == name && map->foreignEntityType() == entityType && map->foreignID() == foreignID)
            found = map;
    }
    return found;
}

// A new data row for the line, left for the next save.
std::shared_ptr<GWConnectorMap> addDataRow(GWLineItem &lineItem)
{
    // The foreign ID is the line's key as decimal text, so callers make a row only once the line
    // has its key; otherwise existingDataRow could not find it again.
    auto map = lineItem.createAndAddToConnectorMaps();
    if (!map)
        return nullptr;
    map->setForeignAppName(appName());
    map->setForeignEntityType(QString::fromLatin1(ZVBRLineItem::ConnectorMapEntityType));
    map->setForeignID(QString::number(lineItem.primaryKey()));
    return map;
}

// Saves the context once, and once more at most, until the record has its key.
bool saveUntilKeyed(const DLPObject &record)
{
    // Errors are only logged; the answer is just whether the record ended up with a key. Each
    // saveChanges saves everything unsaved in the context, not only this record.
    DLPObjectContext *context = record.objectContext();
    // At most two saves, and none once the key is there or when the record has no context (then
    // the answer is false for an unkeyed record).
    for (int attempt = 0; attempt < 2 && !record.hasPrimaryKey() && context; ++attempt) {
        QString error;
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    return record.hasPrimaryKey();
}

} // namespace

ZVBRLineItem::~ZVBRLineItem() = default;

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::initWithLineItem(const std::shared_ptr<GWLineItem> &lineItem)
{
    if (!lineItem)
        return nullptr;
    // A line being made gets its key, and its row, now: the row is found by the line's key.
    const bool made = !lineItem->hasPrimaryKey();
    // A line that already has a key is never saved here, so wrapping a stored line leaves the
    // context's unsaved changes alone.
    if (made && !saveUntilKeyed(*lineItem)) {
        HLOG(QStringLiteral("error: a line item could not be saved"));
        return nullptr;
    }
    // The constructor is private, so the factory uses new inside the class rather than
    // make_shared.
    std::shared_ptr<ZVBRLineItem> wrapper(new ZVBRLineItem);
    wrapper->m_lineItem = lineItem;
    // The search runs for lines just saved as well, so a row added earlier for the same key is
    // reused and not duplicated.
    wrapper->m_connectorMap = existingDataRow(*lineItem);
    if (!wrapper->m_connectorMap && made) {
        wrapper->m_connectorMap = addDataRow(*lineItem);
        // The row is saved at once so it has a key: readAgainLocked and deleteLineItem lock and
        // reread the row only when it has one.
        if (!wrapper->m_connectorMap || !saveUntilKeyed(*wrapper->m_connectorMap)) {
            HLOG(QStringLiteral("error: the data of a line item could not be saved"));
            return nullptr;
        }
    }
    // A stored line without a row (made outside this program) reads as an empty dictionary;
    // its row comes with its first write, so that reading it leaves nothing to save.
    if (wrapper->m_connectorMap)
        wrapper->m_objectData = zvbrJSONDictionaryForForeignDatabase(*wrapper->m_connectorMap);
    // Base equal to working copy means no own changes yet, so a merge before any setter writes
    // nothing.
    wrapper->m_baseData = wrapper->m_objectData;
    return wrapper;
}

bool ZVBRLineItem::readAgainLocked(QString *failure)
{
    // An unsaved line has nothing stored to reread, so it answers true and keeps what the wrapper
    // holds.
    DLPObjectContext *context = m_lineItem->objectContext();
    if (!context || !m_lineItem->hasPrimaryKey())
        return true;
    // The line is locked before its row; a row without a key is left alone and the wrapper's
    // dictionary stays as it was.
    if (!context->lockObject(m_lineItem, failure))
        return false;
    if (m_connectorMap && m_connectorMap->hasPrimaryKey()) {
        if (!context->lockObject(m_connectorMap, failure))
            return false;
        // Both copies are replaced, so any value set but not yet written is gone after this call.
        m_objectData = zvbrJSONDictionaryForForeignDatabase(*m_connectorMap);
        m_baseData = m_objectData;
    }
    return true;
}

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::initWithLineItemID(const QVariant &lineItemID)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // A non-integer ID gives nullptr without a lookup; an object of another type under that key
    // fails the cast below, and initWithLineItem turns that null into nullptr.
    const QVariant key = integerKey(lineItemID);
    if (!context || !key.isValid())
        return nullptr;
    return initWithLineItem(
        std::dynamic_pointer_cast<GWLineItem>(context->objectForEntityNamed(QStringLiteral("LineItem"), key)));
}

// Several users may edit one line at once (the editor, stock deliveries, conversions): only
// the keys this wrapper changed are written, over the row as stored when the context saves,
// so another user's change to other keys of the line stays.
bool ZVBRLineItem::saveToConnectorMap()
{
    // A stored line without a row gets one at its first write; an unsaved line (no key) gets none
    // and the call answers false, since the row's foreign ID would be that key.
    if (!m_connectorMap && m_lineItem && m_lineItem->hasPrimaryKey())
        m_connectorMap = addDataRow(*m_lineItem);
    if (!m_connectorMap)
        return false;
    // Given base {notes:"a"} and working {notes:"b"} while another user stored lineItemOrder 3,
    // the result holds notes "b" and order 3: the merged dictionary replaces both copies, so the
    // wrapper then sees the other user's keys too.
    const auto merged = zvbrMergeChangedKeysIntoForeignDatabase(*m_connectorMap, m_baseData, m_objectData);
    // On failure both copies stay, so the change remains pending and is written by the next
    // storing call.
    if (!merged)
        return false;
    m_objectData = *merged;
    m_baseData = *merged;
    return true;
}

void ZVBRLineItem::setValueInData(const QVariant &value, const QString &key, bool store)
{
    // Done first, so a rate key written anew is read at the rate places again.
    forgetExactRate(key);
    // Invalid or null removes the key instead of storing a null, so getters fall back to their
    // defaults.
    if (!value.isValid() || value.isNull())
        m_objectData.remove(key);
    else
        m_objectData.insert(key, value);
    // With store false the value sits only in m_objectData; since it then differs from m_baseData,
    // the next saveToConnectorMap writes it with the rest.
    if (store)
        saveToConnectorMap();
}

Decimal ZVBRLineItem::decimalForKey(const QString &key) const
{
    // A missing key or a value that is not a number reads as a default Decimal.
    return decimalFromVariant(m_objectData.value(key)).value_or(Decimal());
}

std::shared_ptr<ZVBRDocument> ZVBRLineItem::document() const
{
    // A new document wrapper for every call, so callers that ask often go through ownerDocument
    // instead.
    return ZVBRDocument::initWithEstimate(m_lineItem->estimate());
}

std::shared_ptr<ZVBRDocument> ZVBRLineItem::ownerDocument() const
{
    auto owner = m_owner.lock();
    // The owner is used only while it is alive and still over this line's estimate; otherwise a
    // fresh document is read.
    return owner && owner->estimate() == m_lineItem->estimate() ? owner : document();
}

int ZVBRLineItem::documentTypeCode() const
{
    const auto owner = ownerDocument();
    // -1 when there is no document. This reads the document's type, not the dictionary's
    // documentTypeCode key.
    return owner ? int(owner->documentTypeCode()) : -1;
}

// ---- Host fields

QVariant ZVBRLineItem::lineItemID() const { return m_lineItem->lineItemID(); }
QString ZVBRLineItem::name() const { return m_lineItem->name(); }
void ZVBRLineItem::setName(const QString &name) { m_lineItem->setName(name); }
QString ZVBRLineItem::details() const { return m_lineItem->details(); }
void ZVBRLineItem::setDetails(const QString &details) { m_lineItem->setDetails(details); }
Decimal ZVBRLineItem::units() const { return m_lineItem->units(); }
void ZVBRLineItem::setUnits(const Decimal &units) { m_lineItem->setUnits(units); }
Decimal ZVBRLineItem::discount() const { return m_lineItem->discount(); }
void ZVBRLineItem::setDiscount(const Decimal &discount) { m_lineItem->setDiscount(discount); }
QString ZVBRLineItem::idCode() const { return m_lineItem->idCode(); }
void ZVBRLineItem::setIdCode(const QString &code) { m_lineItem->setIdCode(code); }
QVariant ZVBRLineItem::productServiceID() const { return m_lineItem->productServiceID(); }
void ZVBRLineItem::setProductServiceID(const QVariant &id) { m_lineItem->setProductServiceID(id); }
qint64 ZVBRLineItem::typeCode() const { return m_lineItem->typeCode(); }
void ZVBRLineItem::setTypeCode(qint64 code) { m_lineItem->setTypeCode(code); }
QString ZVBRLineItem::modelCode() const { return m_lineItem->modelCode(); }
void ZVBRLineItem::setModelCode(const QString &code) { m_lineItem->setModelCode(code); }
QString ZVBRLineItem::sku() const { return m_lineItem->sku(); }
void ZVBRLineItem::setSku(const QString &sku) { m_lineItem->setSku(sku); }
QString ZVBRLineItem::upc() const { return m_lineItem->upc(); }
void ZVBRLineItem::setUpc(const QString &upc) { m_lineItem->setUpc(upc); }
QString ZVBRLineItem::accountNumber() const { return m_lineItem->accountNumber(); }
void ZVBRLineItem::setAccountNumber(const QString &number) { m_lineItem->setAccountNumber(number); }

// ---- Dictionary values

qint64 ZVBRLineItem::lineItemOrder() const
{
    // 0 when the key is absent or not an integer.
    return integerFromValue(m_objectData.value(LineItemOrderKey)).value_or(0);
}
void ZVBRLineItem::setLineItemOrder(qint64 order)
{
    setValueInData(QVariant::fromValue(order), LineItemOrderKey);
}
QVariant ZVBRLineItem::lineItemGroupingID() const
{
    return integerKey(m_objectData.value(LineItemGroupingIDKey));
}
void ZVBRLineItem::setLineItemGroupingID(const QVariant &groupingID)
{
    // A non-integer grouping ID clears the key, because integerKey gives an invalid QVariant for
    // it.
    setValueInData(integerKey(groupingID), LineItemGroupingIDKey, false);
}
QString ZVBRLineItem::notes() const
{
    return m_objectData.value(NotesKey).toString();
}
void ZVBRLineItem::setNotes(const QString &notes)
{
    // Only a null string clears the key; an empty non-null string is stored as "".
    setValueInData(notes.isNull() ? QVariant() : QVariant(notes), NotesKey);
}
QVariant ZVBRLineItem::parentSalesOrderLineItemID() const
{
    return integerKey(m_objectData.value(ParentSalesOrderLineItemIDKey));
}
void ZVBRLineItem::setParentSalesOrderLineItemID(const QVariant &lineItemID)
{
    setValueInData(integerKey(lineItemID), ParentSalesOrderLineItemIDKey);
}

QVariantList ZVBRLineItem::invoiceLineItemIDs() const
{
    return m_objectData.value(InvoiceLineItemIDsKey).toList();
}

void ZVBRLineItem::addToInvoiceLineItemIDs(const QVariant &lineItemID)
{
    // IDs that are not integers are ignored without any answer to the caller.
    const auto id = integerFromValue(lineItemID);
    if (id)
        editInvoiceLineItemIDs(*id, true);
}

void ZVBRLineItem::removeFromInvoiceLineItemIDs(const QVariant &lineItemID)
{
    const auto id = integerFromValue(lineItemID);
    if (id)
        editInvoiceLineItemIDs(*id, false);
}

// Users invoicing one sales-order line at once each add their invoice line: the ID goes into
// the list as stored at the save, so that no user's invoice line drops out of it.
void ZVBRLineItem::editInvoiceLineItemIDs(qint64 id, bool add)
{
    // Entries are compared as integers, so a stored 7.0 matches 7. Removal drops every equal
    // entry, and when nothing changes the lambda returns before insert, leaving the dictionary
    // untouched.
    auto edit = [id, add](QVariantMap &dictionary) {
        QVariantList ids = dictionary.value(InvoiceLineItemIDsKey).toList();
        const bool present = std::any_of(ids.cbegin(), ids.cend(),
                                         [&](const QVariant &each) { return integerFromValue(each) == id; });
        if (add && !present)
            ids.append(QVariant::fromValue(id));
        else if (!add && present)
            ids.removeIf([&](const QVariant &each) { return integerFromValue(each) == id; });
        else
            return;
        dictionary.insert(InvoiceLineItemIDsKey, ids);
    };
    // The wrapper's other changes first, so that the list is the only key changed here (and a
    // line without a row gets one).
    if (!saveToConnectorMap()) {
        // Without a row (an unsaved line) the edit goes into the working copy only, to be written
        // with the first store; with a row whose merge failed nothing changes.
        if (!m_connectorMap)
            edit(m_objectData);
        return;
    }
    // The edit is applied to the row as stored; its result replaces both copies. When nothing is
    // returned the wrapper's copies stay as they were.
    if (const auto edited = zvbrEditForeignDatabaseOnSave(*m_connectorMap, edit))
        m_objectData = m_baseData = *edited;
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRLineItem::invoiceLineItems() const
{
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    // IDs whose line no longer loads are skipped, so the list may be shorter than
    // invoiceLineItemIDs(); each wrapper is a fresh read.
    for (const QVariant &id : invoiceLineItemIDs()) {
        if (auto line = initWithLineItemID(id))
            lines.append(line);
    }
    return lines;
}

QString ZVBRLineItem::derivedActivityID() const
{
    return m_objectData.value(DerivedActivityIDKey).toString();
}
void ZVBRLineItem::setDerivedActivityID(const QString &stringReferenceIdentifier)
{
    // An empty reference clears the key as well as a null one, unlike notes.
    setValueInData(stringReferenceIdentifier.isEmpty() ? QVariant() : QVariant(stringReferenceIdentifier),
                   DerivedActivityIDKey);
}
std::shared_ptr<DLPObject> ZVBRLineItem::derivedActivity() const
{
    const QString reference = derivedActivityID();
    DLPObjectContext *context = m_lineItem->objectContext();
    // No reference, or a line outside any context, gives nullptr without a lookup.
    if (reference.isEmpty() || !context)
        return nullptr;
    return context->objectForStringReferenceIdentifier(reference);
}
QVariant ZVBRLineItem::derivedActivityUserID() const
{
    return integerKey(m_objectData.value(DerivedActivityUserIDKey));
}
void ZVBRLineItem::setDerivedActivityUserID(const QVariant &userID)
{
    setValueInData(integerKey(userID), DerivedActivityUserIDKey);
}
std::shared_ptr<GWUser> ZVBRLineItem::derivedActivityUser() const
{
    const QVariant key = derivedActivityUserID();
    DLPObjectContext *context = m_lineItem->objectContext();
    // An absent or non-integer user ID gives nullptr without a lookup.
    if (!key.isValid() || !context)
        return nullptr;
    return std::dynamic_pointer_cast<GWUser>(context->objectForEntityNamed(QStringLiteral("User"), key));
}
QDateTime ZVBRLineItem::derivedActivityDate() const
{
    const auto seconds = integerFromValue(m_objectData.value(DerivedActivityDateKey));
    // dateFromWholeSeconds takes a qint32, so a stored value outside that range (3,000,000,000
    // say) reads as no date instead of wrapping around.
    if (!seconds || *seconds < INT32_MIN || *seconds > INT32_MAX)
        return {};
    return ReferenceDate::dateFromWholeSeconds(qint32(*seconds));
}
void ZVBRLineItem::setDerivedActivityDate(const QDateTime &date)
{
    // An invalid date removes the key; a valid one is stored as a qint64 count of seconds.
    setValueInData(date.isValid() ? QVariant::fromValue(qint64(ReferenceDate::wholeSecondsFromDate(date))) : QVariant(),
                   DerivedActivityDateKey);
}

bool ZVBRLineItem::isTimeBased() const
{
    // The product's flag wins; the stored flag is read only when productService() gives nothing.
    if (auto product = productService())
        return product->isTimeBased();
    return boolFromValue(m_objectData.value(IsTimeBasedKey));
}
void ZVBRLineItem::setIsTimeBased(bool timeBased)
{
    // With a product ID set the call does nothing, since isTimeBased would read the product's flag
    // anyway.
    if (m_lineItem->productServiceID().isValid())
        return;
    setValueInData(timeBased, IsTimeBasedKey, false);
}
void ZVBRLineItem::setDocumentTypeCode(int typeCode)
{
    // Stored at once as a qint64.
    setValueInData(QVariant::fromValue(qint64(typeCode)), DocumentTypeCodeKey);
}
bool ZVBRLineItem::isAdditionalBUR() const
{
    // A stored bool, or a nonzero number, reads as true; a missing key reads as false.
    return boolFromValue(m_objectData.value(AdditionalBURKey));
}
void ZVBRLineItem::setIsAdditionalBUR(bool additional)
{
    setValueInData(additional, AdditionalBURKey, false);
}

QVariantList ZVBRLineItem::serialNumberData() const
{
    return m_objectData.value(SerialNumberDataKey).toList();
}
void ZVBRLineItem::setSerialNumberData(const QVariantList &data)
{
    // Written directly rather than through setValueInData: an empty list is stored as an empty
    // list, not removed, and the row is written at once.
    m_objectData.insert(SerialNumberDataKey, data);
    saveToConnectorMap();
}

QString ZVBRLineItem::serialNumberDisplayString() const
{
    QStringList lines;
    for (const QVariant &entry : serialNumberData()) {
        const QVariantMap map = entry.toMap();
        // Entries without a "serialNumber" key are skipped. For [{serialNumber:"A1",
        // comment:"box"}, {serialNumber:"B2"}] the text is "A1 - box" then "B2" on the next line.
        const QString serial = map.value(QStringLiteral("serialNumber")).toString();
        if (!map.contains(QStringLiteral("serialNumber")))
            continue;
        if (map.contains(QStringLiteral("comment")))
            lines.append(QStringLiteral("%1 - %2").arg(serial, map.value(QStringLiteral("comment")).toString()));
        else
            lines.append(serial);
    }
    // A null string, not an empty one, when no entry qualified.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n'));
}

namespace {
ZVBRLineItem::EditorPresenter &editorPresenter()
{
    // A single presenter for the whole program, held in a function-local static; it is an empty
    // function until setEditorPresenter runs.
    static ZVBRLineItem::EditorPresenter presenter;
    return presenter;
}
} // namespace

void ZVBRLineItem::setEditorPresenter(EditorPresenter presenter)
{
    editorPresenter() = std::move(presenter);
}

void ZVBRLineItem::showEditDialog(std::function<void(qint64 result)> completion)
{
    if (const auto &present = editorPresenter()) {
        // shared_from_this needs the wrapper to be owned by a shared_ptr, which the factories here
        // ensure.
        present(shared_from_this(), std::move(completion));
        return;
    }
    HLOG(QStringLiteral("No line-item editor is installed"));
    if (completion)
        completion(0);
}

bool ZVBRLineItem::deleteLineItem()
{
    // The type is read before the transaction; only invoice and supplier-order lines are checked
    // for moved stock, so a sales-order line is deleted whatever it reserved.
    const int type = documentTypeCode();
    const bool movesStock = type == ZVBRDocument::Invoice || type == ZVBRDocument::SupplierOrder;
    DLPObjectContext *context = m_lineItem->objectContext();
    // No context: false with neither an alert nor a refused-save message.
    if (!context)
        return false;
    // Deleting the document it belongs to tells its own refusal instead.
    ZVBRRefusalTelling telling;
    // The stored quantity is what this line has moved stock by, whatever the settings now;
    // another user may be delivering on it at this moment, so it is read as stored, under the
    // row's lock, until the line is gone.
    bool received = false;
    QString error;
    // The action runs as one transaction, in this order: lock and reread the row, check stock,
    // detach the line from its estimate, delete row and line, save. Answering false from the
    // action leaves everything in place.
    const bool deleted = context->performAsOneTransaction([&](QString *failure) {
        if (m_connectorMap && m_connectorMap->hasPrimaryKey()) {
            if (!context->lockObject(m_connectorMap, failure))
                return false;
            // The line goes, so nothing of this wrapper's own is kept.
            m_objectData = zvbrJSONDictionaryForForeignDatabase(*m_connectorMap);
            m_baseData = m_objectData;
        }
        // Say an invoice line whose stored fulfilled quantity is 3: received becomes true, the
        // action answers false, and nothing is deleted.
        received = movesStock && !storedFulfilledQuantity().isZero();
        if (received)
            return false;
        if (auto estimate = m_lineItem->estimate())
            estimate->removeFromLineItems(m_lineItem);
        if (m_connectorMap)
            context->deleteObject(m_connectorMap, true);
        context->deleteObject(m_lineItem, true);
        return context->saveChanges(failure);
    }, &error);
    // Checked before deleted, so a stock refusal shows its own alert and never the refused-save
    // message.
    if (received) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                        QStringLiteral("Unable to delete line item with received stock."),
                                        {QStringLiteral("OK")}));
        return false;
    }
    // error holds the failure reported by the lock, the save or the transaction.
    if (!deleted)
        zvbrTellRefusedSave(QStringLiteral("The line item could not be deleted."), error);
    return deleted;
}

// ---- Key-value access

QVariant ZVBRLineItem::valueForKey(const QString &key) const
{
    using Getter = std::function<QVariant(const ZVBRLineItem &)>;
    // The table is built once, on the first call, and its lambdas take the line as an argument so
    // every instance shares them. Lookup order is getters, stock keys, figures, texts, then markup
    // and effectiveMargin; an unknown key gives an invalid QVariant.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("lineItemID"), [](const ZVBRLineItem &l) { return l.lineItemID(); }},
        {QStringLiteral("name"), [](const ZVBRLineItem &l) { return QVariant(l.name()); }},
        {QStringLiteral("details"), [](const ZVBRLineItem &l) { return QVariant(l.details()); }},
        {QStringLiteral("units"), [](const ZVBRLineItem &l) { return toVariant(l.units()); }},
        {QStringLiteral("discount"), [](const ZVBRLineItem &l) { return toVariant(l.discount()); }},
        {QStringLiteral("idCode"), [](const ZVBRLineItem &l) { return QVariant(l.idCode()); }},
        {QStringLiteral("productServiceID"), [](const ZVBRLineItem &l) { return l.productServiceID(); }},
        {QStringLiteral("typeCode"), [](const ZVBRLineItem &l) { return QVariant::fromValue(l.typeCode()); }},
        {QStringLiteral("modelCode"), [](const ZVBRLineItem &l) { return QVariant(l.modelCode()); }},
        {QStringLiteral("sku"), [](const ZVBRLineItem &l) { return QVariant(l.sku()); }},
        {QStringLiteral("upc"), [](const ZVBRLineItem &l) { return QVariant(l.upc()); }},
        {QStringLiteral("accountNumber"), [](const ZVBRLineItem &l) { return QVariant(l.accountNumber()); }},
        {QStringLiteral("lineItemOrder"), [](const ZVBRLineItem &l) { return QVariant::fromValue(l.lineItemOrder()); }},
        {QStringLiteral("lineItemGroupingID"), [](const ZVBRLineItem &l) { return l.lineItemGroupingID(); }},
        {QStringLiteral("notes"), [](const ZVBRLineItem &l) { return QVariant(l.notes()); }},
        {QStringLiteral("isTimeBased"), [](const ZVBRLineItem &l) { return QVariant(l.isTimeBased()); }},
        {QStringLiteral("serialNumberDisplayString"),
         [](const ZVBRLineItem &l) { return QVariant(l.serialNumberDisplayString()); }},
        {QStringLiteral("derivedActivityDate"), [](const ZVBRLineItem &l) { return QVariant(l.derivedActivityDate()); }},
        {QStringLiteral("derivedActivityUser"), [](const ZVBRLineItem &l) { return KVC::wrap(l.derivedActivityUser()); }},
        {QStringLiteral("objectData"), [](const ZVBRLineItem &l) { return QVariant(l.objectData()); }},
        {QStringLiteral("lineItem"), [](const ZVBRLineItem &l) { return KVC::wrap(l.lineItem()); }},
        {QStringLiteral("taxID"), [](const ZVBRLineItem &l) { return l.taxID(); }},
        {QStringLiteral("taxName"), [](const ZVBRLineItem &l) { return QVariant(l.taxName()); }},
        {QStringLiteral("freight"), [](const ZVBRLineItem &l) { return toVariant(l.freight()); }},
        {QStringLiteral("isBURApplicable"), [](const ZVBRLineItem &l) { return QVariant(l.isBURApplicable()); }},
        {QStringLiteral("isAdditionalBUR"), [](const ZVBRLineItem &l) { return QVariant(l.isAdditionalBUR()); }},
    };
    const auto found = getters.constFind(key);
    if (found != getters.cend())
        return (*found)(*this);
    if (auto stock = stockValueForKey(key))
        return *stock;
    // Figures that fill in defaults on first read write them back, as the accessors do.
    auto &line = const_cast<ZVBRLineItem &>(*this);
    using Figure = Decimal (ZVBRLineItem::*)();
    static const QHash<QString, Figure> figures{
        {QStringLiteral("costOfGoods"), &ZVBRLineItem::costOfGoods},
        {QStringLiteral("salePrice"), &ZVBRLineItem::salePrice},
        {QStringLiteral("costOfGoodsInSalesCurrency"), &ZVBRLineItem::costOfGoodsInSalesCurrency},
        {QStringLiteral("costOfGoodsTotal"), &ZVBRLineItem::costOfGoodsTotal},
        {QStringLiteral("costOfGoodsTotalInSalesCurrency"), &ZVBRLineItem::costOfGoodsTotalInSalesCurrency},
        {QStringLiteral("costOfGoodsTotalInPrimaryCurrency"), &ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency},
        {QStringLiteral("subtotal"), &ZVBRLineItem::subtotal},
        {QStringLiteral("subtotalInPrimaryCurrency"), &ZVBRLineItem::subtotalInPrimaryCurrency},
        {QStringLiteral("discountInDollars"), &ZVBRLineItem::discountInDollars},
        {QStringLiteral("discountInDollarsInPrimaryCurrency"), &ZVBRLineItem::discountInDollarsInPrimaryCurrency},
        {QStringLiteral("freightInSalesCurrency"), &ZVBRLineItem::freightInSalesCurrency},
        {QStringLiteral("freightInPrimaryCurrency"), &ZVBRLineItem::freightInPrimaryCurrency},
        {QStringLiteral("total"), &ZVBRLineItem::total},
        {QStringLiteral("totalInPrimaryCurrency"), &ZVBRLineItem::totalInPrimaryCurrency},
        {QStringLiteral("taxTotal"), &ZVBRLineItem::taxTotal},
        {QStringLiteral("taxTotalInPrimaryCurrency"), &ZVBRLineItem::taxTotalInPrimaryCurrency},
        {QStringLiteral("totalIncludingTaxes"), &ZVBRLineItem::totalIncludingTaxes},
        {QStringLiteral("profit"), &ZVBRLineItem::profit},
        {QStringLiteral("valueForBURCalculation"), &ZVBRLineItem::valueForBURCalculation},
        {QStringLiteral("salePriceIncludingDiscount"), &ZVBRLineItem::salePriceIncludingDiscount},
        {QStringLiteral("salePriceIncludingFreight"), &ZVBRLineItem::salePriceIncludingFreight},
        {QStringLiteral("salePriceIncludingDiscountAndFreight"), &ZVBRLineItem::salePriceIncludingDiscountAndFreight},
        {QStringLiteral("directComparisionCurrencyRate"), &ZVBRLineItem::directComparisionCurrencyRate},
        {QStringLiteral("reverseComparisionCurrencyRate"), &ZVBRLineItem::reverseComparisionCurrencyRate},
        {QStringLiteral("cachedCostOfGoodsCurrencyRate"), &ZVBRLineItem::cachedCostOfGoodsCurrencyRate},
        {QStringLiteral("cachedSalesCurrencyRate"), &ZVBRLineItem::cachedSalesCurrencyRate},
        {QStringLiteral("cachedFreightCurrencyRate"), &ZVBRLineItem::cachedFreightCurrencyRate},
    };
    // Each figure is called through its member pointer and converted with toVariant.
    if (const auto figure = figures.constFind(key); figure != figures.cend())
        return toVariant((line.*(*figure))());
    using Text = QString (ZVBRLineItem::*)();
    static const QHash<QString, Text> texts{
        {QStringLiteral("unitsString"), &ZVBRLineItem::unitsString},
        {QStringLiteral("costOfGoodsString"), &ZVBRLineItem::costOfGoodsString},
        {QStringLiteral("costOfGoodsTotalString"), &ZVBRLineItem::costOfGoodsTotalString},
        {QStringLiteral("salePriceString"), &ZVBRLineItem::salePriceString},
        {QStringLiteral("salePriceIncludingDiscountAndFreightString"),
         &ZVBRLineItem::salePriceIncludingDiscountAndFreightString},
        {QStringLiteral("subtotalString"), &ZVBRLineItem::subtotalString},
        {QStringLiteral("discountInDollarsString"), &ZVBRLineItem::discountInDollarsString},
        {QStringLiteral("freightInSalesCurrencyString"), &ZVBRLineItem::freightInSalesCurrencyString},
        {QStringLiteral("totalString"), &ZVBRLineItem::totalString},
        {QStringLiteral("taxTotalString"), &ZVBRLineItem::taxTotalString},
        {QStringLiteral("totalIncludingTaxesString"), &ZVBRLineItem::totalIncludingTaxesString},
        {QStringLiteral("totalIncludingDiscountAndFreightString"), &ZVBRLineItem::totalIncludingDiscountAndFreightString},
        {QStringLiteral("currencyCalculationString"), &ZVBRLineItem::currencyCalculationString},
        {QStringLiteral("costOfGoodsCurrencyCode"), &ZVBRLineItem::costOfGoodsCurrencyCode},
        {QStringLiteral("salesCurrencyCode"), &ZVBRLineItem::salesCurrencyCode},
        {QStringLiteral("freightCurrencyCode"), &ZVBRLineItem::freightCurrencyCode},
    };
    if (const auto text = texts.constFind(key); text != texts.cend())
        return QVariant((line.*(*text))());
    if (key == QLatin1String("markup")) {
        const auto value = line.markup();
        // No markup (a host cost not above 0) gives an invalid QVariant, not 0.
        return value ? toVariant(*value) : QVariant();
    }
    if (key == QLatin1String("effectiveMargin")) {
        const auto value = line.effectiveMargin();
        // No margin likewise gives an invalid QVariant, not 0.
        return value ? toVariant(*value) : QVariant();
    }
    return QVariant();
}

// Answers whether the key's setter took the value; keys not in the table go to
// setStockValueForKey, and its answer is returned.
bool ZVBRLineItem::setValueForKey(const QVariant &value, const QString &key)
{
    // Each setter takes the value as its own type; a value that is not one (a price that is
    // no number) is refused, and nothing stored changes.
    using Setter = std::function<bool(ZVBRLineItem &, const QVariant &)>;
    // Never refused: any value goes through toString, and a null value becomes a null string,
    // which setNotes, for one, turns into removing the key.
    const auto text = [](void (ZVBRLineItem::*set)(const QString &)) -> Setter {
        return [set](ZVBRLineItem &l, const QVariant &v) {
            (l.*set)(v.toString());
            return true;
        };
    };
    // A currency that amounts cannot be kept in is refused: the line keeps its own.
    const auto currency = [](bool (ZVBRLineItem::*set)(const QString &)) -> Setter {
        // The answer is the currency setter's own, so an unsupported code answers false here.
        return [set](ZVBRLineItem &l, const QVariant &v) { return (l.*set)(v.toString()); };
    };
    // A value that is not a number is refused and the setter is not called.
    const auto figure = [](void (ZVBRLineItem::*set)(const Decimal &)) -> Setter {
        return [set](ZVBRLineItem &l, const QVariant &v) {
            const auto number = decimalFromVariant(v);
            if (number)
                (l.*set)(*number);
            return number.has_value();
        };
    };
    // Nothing (null) is a value here: no sale price of its own, no markup.
    const auto optionalFigure = [](void (ZVBRLineItem::*set)(const std::optional<Decimal> &)) -> Setter {
        return [set](ZVBRLineItem &l, const QVariant &v) {
            if (!v.isValid() || v.isNull()) {
                (l.*set)(std::nullopt);
                return true;
            }
            const auto number = decimalFromVariant(v);
            if (number)
                (l.*set)(*number);
            return number.has_value();
        };
    };
    // A null or invalid value clears the ID, since integerKey gives an invalid QVariant; a
    // non-integer such as "abc" answers false and changes nothing.
    const auto identifier = [](void (ZVBRLineItem::*set)(const QVariant &)) -> Setter {
        return [set](ZVBRLineItem &l, const QVariant &v) {
            if (v.isValid() && !v.isNull() && !integerFromValue(v))
                return false;
            (l.*set)(integerKey(v));
            return true;
        };
    };
    // The helper lambdas capture nothing, so the table built on the first call stays valid for
    // every later call and every instance.
    static const QHash<QString, Setter> setters {
        {QStringLiteral("name"), text(&ZVBRLineItem::setName)},
        {QStringLiteral("details"), text(&ZVBRLineItem::setDetails)},
        {QStringLiteral("notes"), text(&ZVBRLineItem::setNotes)},
        {QStringLiteral("lineItemOrder"),
         [](ZVBRLineItem &l, const QVariant &v) {
             // Unlike the figure setters, a value that is not a number is taken as 0 rather than
             // refused.
             l.setLineItemOrder(integerFromValue(v).value_or(0));
             return true;
         }},
        {QStringLiteral("costOfGoodsCurrencyCode"),
         currency(&ZVBRLineItem::setCostOfGoodsCurrencyCode)},
        {QStringLiteral("salesCurrencyCode"), currency(&ZVBRLineItem::setSalesCurrencyCode)},
        {QStringLiteral("freightCurrencyCode"), currency(&ZVBRLineItem::setFreightCurrencyCode)},
        {QStringLiteral("cachedCostOfGoodsCurrencyRate"),
         figure(&ZVBRLineItem::setCachedCostOfGoodsCurrencyRate)},
        {QStringLiteral("cachedSalesCurrencyRate"),
         figure(&ZVBRLineItem::setCachedSalesCurrencyRate)},
        {QStringLiteral("cachedFreightCurrencyRate"),
         figure(&ZVBRLineItem::setCachedFreightCurrencyRate)},
        {QStringLiteral("costOfGoods"), figure(&ZVBRLineItem::setCostOfGoods)},
        {QStringLiteral("freight"), figure(&ZVBRLineItem::setFreight)},
        {QStringLiteral("markup"), optionalFigure(&ZVBRLineItem::setMarkup)},
        {QStringLiteral("salePrice"), optionalFigure(&ZVBRLineItem::setSalePrice)},
        {QStringLiteral("taxID"), identifier(&ZVBRLineItem::setTaxID)},
        {QStringLiteral("parentSalesOrderLineItemID"),
         identifier(&ZVBRLineItem::setParentSalesOrderLineItemID)},
        {QStringLiteral("derivedActivityUserID"),
         identifier(&ZVBRLineItem::setDerivedActivityUserID)},
        {QStringLiteral("derivedActivityID"), text(&ZVBRLineItem::setDerivedActivityID)},
        {QStringLiteral("derivedActivityDate"),
         [](ZVBRLineItem &l, const QVariant &v) {
             // A date, or seconds since 2001 as stored dictionaries keep them; null clears.
             QDateTime date = v.toDateTime();
             // A QDateTime is taken first; otherwise ReferenceDate reads the value as stored
             // seconds.
             if (!date.isValid())
                 date = ReferenceDate::dateFromValue(v);
             // A non-null value that is neither a date nor seconds is refused; a null value leaves
             // the date invalid, which clears the key.
             if (!date.isValid() && v.isValid() && !v.isNull())
                 return false;
             l.setDerivedActivityDate(date);
             return true;
         }},
    };
    if (const auto setter = setters.constFind(key); setter != setters.cend())
        return (*setter)(*this, value);
    // Stock setters answer for the keys they know, and their answer is returned as is.
    return setStockValueForKey(value, key);
}
