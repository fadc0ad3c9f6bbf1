// ZVBRProductService: wrapping host products with their data rows, making and deleting them,
// and the stored-value helpers.
#include "ZVBRProductService.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWProductService.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NotificationCenter.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRConfigurationRecord.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRProductServiceContext.h"
#include "ZVBRPluginServices.h"
#include "ZVBRRefusedSave.h"

#include <QCollator>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kConnectorMapEntity = QStringLiteral("ConnectorMap");
const QString kProductEntity = QStringLiteral("ProductService");
// The three $ names are filled from the bindings map that wrap builds for its last-resort fetch of
// this product's rows.
const QString kRowQualifier = QStringLiteral(
    "foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType AND foreignID == $foreignID");

using ZVBRCatalogue::integerFrom;

// Keeps a row only when it is this product's data row.
bool isProductRow(const GWConnectorMap &row, const QString &appName, const QString &productKey)
{
    // A row must match all three fields. A mapping entry that points at a row of another entity
    // type or another product key therefore fails, and the caller looks further.
    return row.foreignAppName() == appName
        && row.foreignEntityType() == QLatin1String(ZVBRProductService::ProductEntityType)
        && row.foreignID() == productKey;
}

} // namespace

// m_baseData starts as a copy of the data read, so saveToConnectorMap finds no changed keys until
// a setter changes m_objectData. The initialiser reads m_objectData, which works only because
// m_objectData is declared before m_baseData in the header.
ZVBRProductService::ZVBRProductService(std::shared_ptr<GWProductService> product,
                                       std::shared_ptr<GWConnectorMap> map, QVariantMap data,
                                       bool editable)
    : m_productService(std::move(product))
    , m_connectorMap(std::move(map))
    , m_objectData(std::move(data))
    , m_baseData(m_objectData)
    , m_isEditable(editable)
{ }

ZVBRProductService::~ZVBRProductService() = default;

DLPObjectContext *ZVBRProductService::objectContext() const
{
    // The wrapper has no context of its own. Fetches and saves go through the host record's
    // context.
    return m_productService->objectContext();
}

// ---- Making wrappers ----

std::shared_ptr<ZVBRProductService>
ZVBRProductService::initWithProductService(const std::shared_ptr<GWProductService> &product)
{
    // No index is passed, so when a ConnectorMapIndexScope is held for the product's context, wrap
    // takes that scope's index and cached wrappers.
    return wrap(product, false);
}

std::shared_ptr<ZVBRProductService>
ZVBRProductService::initWithProductService(const std::shared_ptr<GWProductService> &product,
                                           const ConnectorMapIndex &rows)
{
    // The index passed here takes precedence over a held scope's index. A product the index misses
    // still gets the per-product look-ups in wrap.
    return wrap(product, false, &rows);
}

ZVBRProductService::ConnectorMapIndex ZVBRProductService::connectorMapIndex(DLPObjectContext &context)
{
    ZVBRProductServiceContext route(&context);
    const QVariantMap bindings {
        {QStringLiteral("foreignAppName"), ZVBRProductServiceContext::connectorMapAppName()},
        {QStringLiteral("foreignEntityType"), QString::fromLatin1(ProductEntityType)},
    };
    ConnectorMapIndex index;
    // One fetch returns every product row of this app. byID then holds each row, and byProductKey
    // holds one row per foreign ID.
    const auto rows = context.objects<GWConnectorMap>(
        kConnectorMapEntity,
        QStringLiteral("foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType"), bindings);
    for (const auto &row : rows) {
        index.byID.insert(row->primaryKey(), row);
        index.byProductKey.insert(row->foreignID(), row); // the last row of a product wins, as in a single look-up
    }
    return index;
}

ZVBRProductService::ConnectorMapIndex
ZVBRProductService::connectorMapIndex(DLPObjectContext &context, const QList<std::shared_ptr<GWProductService>> &products)
{
    ZVBRProductServiceContext route(&context);
    QVariantList keys;
    keys.reserve(products.size());
    for (const auto &product : products) {
        // The entry is the row key stored for the product's key. A product without an entry, or
        // whose entry is not an integer, adds nothing and is missing from byID.
        if (const auto row = integerFrom(ZVBRProductServiceContext::mappingEntry(context, QString::number(product->primaryKey()))))
            keys.append(*row);
    }
    ConnectorMapIndex index;
    // No products with entries means no fetch, and the index stays empty.
    if (keys.isEmpty())
        return index;
    // Only byID is filled here. A caller that needs look-ups by product key uses
    // connectorMapIndexByProductKey.
    for (const auto &row : context.objects<GWConnectorMap>(kConnectorMapEntity, QStringLiteral("connectorMapID IN $keys"),
                                                           {{QStringLiteral("keys"), keys}}))
        index.byID.insert(row->primaryKey(), row);
    return index;
}

ZVBRProductService::ConnectorMapIndex
ZVBRProductService::connectorMapIndexByProductKey(DLPObjectContext &context,
                                                  const QList<std::shared_ptr<GWProductService>> &products)
{
    // By the product-ID map first: a look-up by key each. Only the products the map does not
    // point at their row are looked for by their product key, which reads every product row.
    ConnectorMapIndex index = connectorMapIndex(context, products);
    ZVBRProductServiceContext route(&context);
    const QString appName = ZVBRProductServiceContext::connectorMapAppName();
    QVariantList keys;
    for (const auto &product : products) {
        // Null and unsaved products are neither mapped nor searched for, since they have no
        // product key.
        if (!product || !product->hasPrimaryKey())
            continue;
        const QString productKey = QString::number(product->primaryKey());
        const auto mapID = integerFrom(ZVBRProductServiceContext::mappingEntry(context, productKey));
        // An absent entry or an unknown row key gives nullptr. Example: product 42 with entry 7,
        // where row 7 has foreignID "42", goes straight into byProductKey; if row 7 has foreignID
        // "43", "42" is searched in the second fetch.
        const auto row = mapID ? index.byID.value(*mapID) : nullptr;
        if (row && !row->isDeleted() && isProductRow(*row, appName, productKey))
            index.byProductKey.insert(productKey, row);
        else
            keys.append(productKey);
    }
    // When the map resolved every product, the second fetch is skipped.
    if (keys.isEmpty())
        return index;
    const QVariantMap bindings{
        {QStringLiteral("foreignAppName"), appName},
        {QStringLiteral("foreignEntityType"), QString::fromLatin1(ProductEntityType)},
        {QStringLiteral("keys"), keys},
    };
    const auto rows = context.objects<GWConnectorMap>(
        kConnectorMapEntity,
        QStringLiteral("foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType AND foreignID IN $keys"),
        bindings);
    // Rows found by product key also go into byID. wrap's first look-up, by the mapping entry, can
    // then find them too.
    for (const auto &row : rows) {
        index.byID.insert(row->primaryKey(), row);
        index.byProductKey.insert(row->foreignID(), row); // the last row of a product wins, as in a single look-up
    }
    return index;
}

namespace {
// This is the innermost scope of this thread, linked outward through m_outer. Scopes held on one
// thread are never seen from another.
thread_local ZVBRProductService::ConnectorMapIndexScope *heldIndexScope = nullptr;
} // namespace

// The constructor pushes this scope onto the thread's chain and remembers the previous head.
ZVBRProductService::ConnectorMapIndexScope::ConnectorMapIndexScope(DLPObjectContext &context)
    : m_context(context)
    , m_outer(heldIndexScope)
{
    heldIndexScope = this;
}

// The destructor pops the scope by restoring the previous head. This only works when scopes end in
// reverse order of their making, as local objects do.
ZVBRProductService::ConnectorMapIndexScope::~ConnectorMapIndexScope()
{
    heldIndexScope = m_outer;
}

// The search walks from the innermost scope outward and matches contexts by address. The innermost
// scope held for this context wins.
ZVBRProductService::ConnectorMapIndexScope *ZVBRProductService::ConnectorMapIndexScope::heldScope(DLPObjectContext &context)
{
    for (ConnectorMapIndexScope *scope = heldIndexScope; scope; scope = scope->m_outer) {
        if (&scope->m_context == &context)
            return scope;
    }
    return nullptr;
}

const ZVBRProductService::ConnectorMapIndex *ZVBRProductService::ConnectorMapIndexScope::held(DLPObjectContext &context)
{
    ConnectorMapIndexScope *scope = heldScope(context);
    if (!scope)
        return nullptr;
    // The index is read at the first wrap under the scope and then reused. Rows made later are
    // absent from it, and wrap finds them by its own look-ups.
    if (!scope->m_index)
        scope->m_index = connectorMapIndex(context);
    return &*scope->m_index;
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::wrap(const std::shared_ptr<GWProductService> &product,
                                                             bool isNew, const ConnectorMapIndex *rows)
{
    // A null, contextless, unsaved or deleted product gets no wrapper and no row.
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    if (!context || !product->hasPrimaryKey() || product->isDeleted())
        return nullptr;
    // A new product neither uses nor fills the scope's wrapper cache.
    ConnectorMapIndexScope *scope = isNew ? nullptr : ConnectorMapIndexScope::heldScope(*context);
    if (scope) {
        // A cached wrapper is handed back only for the same record object. Another object with the
        // same key gets a fresh wrapper, which then replaces the cached one below.
        const auto made = scope->m_wrappers.constFind(product->primaryKey());
        if (made != scope->m_wrappers.cend() && (*made)->productService() == product)
            return *made;
    }
    // An explicit index takes precedence; without one, the held scope's index (read now if not
    // yet) is used.
    if (!rows && !isNew)
        rows = ConnectorMapIndexScope::held(*context);
    ZVBRProductServiceContext route(context);
    const QString appName = ZVBRProductServiceContext::connectorMapAppName();
    const QString productKey = QString::number(product->primaryKey());

    // The entry is read once. It serves the look-ups and the comparison that decides whether the
    // entry must be rewritten.
    const QVariant entry = ZVBRProductServiceContext::mappingEntry(*context, productKey);
    std::shared_ptr<GWConnectorMap> row;
    // A row the index holds is this product's when it still says so; one it lacks (made
    // since, or of a product made since) is read as without an index.
    auto indexed = [&](const std::shared_ptr<GWConnectorMap> &candidate) {
        return candidate && !candidate->isDeleted() && isProductRow(*candidate, appName, productKey) ? candidate
                                                                                                      : nullptr;
    };
    // A missing entry looks up key 0. Whatever comes back must still pass indexed.
    if (rows && !isNew)
        row = indexed(rows->byID.value(integerFrom(entry).value_or(0)));
    // When the entry does not lead to this product's row in the index, the index is asked by
    // product key.
    if (rows && !row && !isNew)
        row = indexed(rows->byProductKey.value(productKey));
    // An entry the index could not resolve, or an entry with no index at all, leads to a single
    // fetch by row key.
    if (const auto mapID = integerFrom(entry); mapID && !row) {
        row = std::dynamic_pointer_cast<GWConnectorMap>(context->objectForEntityNamed(kConnectorMapEntity, *mapID));
        // An entry that points at another record's row is as good as none.
        if (row && !isProductRow(*row, appName, productKey))
            row.reset();
    }
    // As a last resort, every row with this product's three identifying fields is fetched. The
    // last one is taken, the same rule the index uses for byProductKey.
    if (!row && !isNew) {
        const QVariantMap bindings{
            {QStringLiteral("foreignAppName"), appName},
            {QStringLiteral("foreignEntityType"), QString::fromLatin1(ProductEntityType)},
            {QStringLiteral("foreignID"), productKey},
        };
        const auto found = context->objects<GWConnectorMap>(kConnectorMapEntity, kRowQualifier, bindings);
        if (!found.isEmpty())
            row = found.last();
    }
    // With no row anywhere (always the case for a new product without an entry), a row is made
    // carrying the three identifying fields.
    if (!row) {
        row = context->create<GWConnectorMap>(kConnectorMapEntity);
        if (!row)
            return nullptr;
        row->setForeignAppName(appName);
        row->setForeignID(productKey);
        row->setForeignEntityType(QString::fromLatin1(ProductEntityType));
    }
    // The row needs a key before the mapping entry can point at it, so a new row is saved first.
    // If that save fails, the failure is reported and no wrapper is made.
    if (!row->hasPrimaryKey() && !ZVBRProductServiceContext::saveForKey(*context, *row)) {
        ZVBRProductServiceContext::reportFailure(
            QStringLiteral("The data of product %1 could not be saved: %2").arg(productKey, context->lastError()));
        return nullptr;
    }
    const qint64 mapID = row->primaryKey();
    // The entry is written only when it differs. Example: the entry says 7, but the row was found
    // by product key with key 12, so the entry becomes 12. An entry that already matches costs no
    // write.
    if (integerFrom(entry) != mapID)
        ZVBRProductServiceContext::setMappingEntry(*context, productKey, mapID);

    // The wrapper's copy is the JSON dictionary as the row holds it now.
    QVariantMap data = zvbrJSONDictionaryForForeignDatabase(*row);
    // The permission is taken once, at wrap time. It is false when no plugin instance exists.
    const bool editable = ZVBRPluginServices::instance() && ZVBRPluginServices::instance()->currentUserCanEditProducts();
    // The constructor is private, so the wrapper is made with new rather than make_shared.
    std::shared_ptr<ZVBRProductService> wrapper(new ZVBRProductService(product, row, std::move(data), editable));
    // Only wrappers made under a held scope (never new ones) are cached, keyed by product key.
    if (scope)
        scope->m_wrappers.insert(product->primaryKey(), wrapper);
    return wrapper;
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::initWithProductServiceID(const QVariant &productServiceID,
                                                                                 DLPObjectContext *context)
{
    // A non-integer ID gives nullptr before any context is looked for.
    const auto id = integerFrom(productServiceID);
    if (!id)
        return nullptr;
    if (!context)
        context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    // The cast gives nullptr for a missing object or one of another type, and
    // initWithProductService turns that into nullptr.
    return initWithProductService(
        std::dynamic_pointer_cast<GWProductService>(context->objectForEntityNamed(kProductEntity, *id)));
}

QList<std::shared_ptr<ZVBRProductService>> ZVBRProductService::allProductServices(DLPObjectContext *context)
{
    if (!context)
        context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    ZVBRProductServiceContext route(context);
    // Entries for products seen the first time are written once for all of them, and the
    // rows are read in one fetch.
    ZVBRProductServiceContext::MappingBatch mapping(*context);
    // The index is passed explicitly, so a held scope's index is not consulted here.
    const ConnectorMapIndex rows = connectorMapIndex(*context);
    QList<std::shared_ptr<ZVBRProductService>> result;
    // Products that cannot be wrapped are left out, so the result may be shorter than the
    // catalogue.
    for (const auto &product : productRecordsByName(*context)) {
        if (auto wrapper = initWithProductService(product, rows))
            result.append(wrapper);
    }
    return result;
}

namespace {
// Each name's collation key is made once (the order localeAwareCompare gives), not once a
// comparison: some 300,000 comparisons for a catalogue of 20,000. Equal names keep the
// order they come in.
template<class T>
QList<T> sortedByName(QList<std::pair<QString, T>> named)
{
    // Each name's sort key is built once. The stable sort then keeps the input order of equal
    // names.
    std::vector<std::pair<QCollatorSortKey, T>> keyed;
    keyed.reserve(std::size_t(named.size()));
    for (auto &entry : named)
        keyed.emplace_back(QCollator::defaultSortKey(entry.first), std::move(entry.second));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<T> sorted;
    sorted.reserve(named.size());
    for (auto &entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}
} // namespace

QList<std::shared_ptr<GWProductService>> ZVBRProductService::productRecordsByName(DLPObjectContext &context)
{
    // Every product record of the context is fetched, then ordered by name.
    const auto fetched = context.objects<GWProductService>(kProductEntity);
    QList<std::pair<QString, std::shared_ptr<GWProductService>>> named;
    named.reserve(fetched.size());
    for (const auto &record : fetched)
        named.append({record->name(), record});
    return sortedByName(std::move(named));
}

// The object works in one of two modes. Either m_keys holds the ordered product keys, or m_records
// holds the whole sorted list; size() and records() follow whichever is set.
ZVBRProductService::RecordsByName::RecordsByName(DLPObjectContext &context)
    : m_context(context)
{
    // Stored rows come by ascending key, as the fetch of productRecordsByName has them.
    const auto stored = context.storedValuesForEntityNamed(kProductEntity, {QStringLiteral("name")});
    // Without stored values, the whole catalogue is fetched and sorted now.
    if (!stored) {
        m_records = productRecordsByName(context);
        return;
    }
    QList<std::pair<QString, qint64>> named;
    named.reserve(stored->size());
    for (const auto &row : *stored)
        named.append({row.values.at(0).toString(), row.primaryKey});
    m_keys = sortedByName(std::move(named));
}

QList<std::shared_ptr<GWProductService>> ZVBRProductService::RecordsByName::records(qsizetype first,
                                                                                   qsizetype count) const
{
    // In whole-list mode the result is sliced. mid returns an empty list when first is past the
    // end.
    if (m_records)
        return m_records->mid(first, count);
    // In key mode, only the slice's keys are fetched.
    const QList<qint64> keys = m_keys.mid(first, count);
    if (keys.isEmpty())
        return {};
    QVariantList bound;
    bound.reserve(keys.size());
    for (const qint64 key : keys)
        bound.append(key);
    QHash<qint64, std::shared_ptr<GWProductService>> byKey;
    // The fetch's order is not relied on. Records are indexed by key and then placed in m_keys
    // order.
    for (auto &record : m_context.objects<GWProductService>(kProductEntity, QStringLiteral("productServiceID IN $keys"),
                                                            {{QStringLiteral("keys"), bound}}))
        byKey.insert(record->primaryKey(), record);
    QList<std::shared_ptr<GWProductService>> records;
    records.reserve(byKey.size());
    // Keys whose record no longer exists are skipped. Example: keys [5, 9, 3] with 9 deleted give
    // records 5 and 3.
    for (const qint64 key : keys) {
        if (auto record = byKey.value(key))
            records.append(std::move(record));
    }
    return records;
}

QList<std::shared_ptr<ZVBRProductService>>
ZVBRProductService::productsForProductGroupingID(const QVariant &groupingID, DLPObjectContext *context)
{
    // A non-integer grouping ID gives an empty list without wrapping anything.
    const auto wanted = integerFrom(groupingID);
    QList<std::shared_ptr<ZVBRProductService>> result;
    if (!wanted)
        return result;
    // Every product is wrapped (rows may be made and saved) before filtering, so this costs as
    // much as allProductServices.
    for (const auto &product : allProductServices(context)) {
        // A product without a primary grouping gives nullopt, which never equals a set wanted
        // value.
        if (product->productGroupingID() == wanted)
            result.append(product);
    }
    return result;
}

namespace {
// A new host product (type code 2) in the signed-in context, not saved; nullptr after the
// permission alert when the user may not edit products, or without a context.
std::shared_ptr<GWProductService> createProductRecord()
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    if (!plugin || !plugin->currentUserCanEditProducts()) {
        ZVBRProductService::showPermissionAlert();
        return nullptr;
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // With no context or a failed create, the function returns nullptr, so callers need no check
    // beyond null.
    auto product = context ? context->create<GWProductService>(kProductEntity) : nullptr;
    if (product)
        product->setTypeCode(GWProductService::Product);
    return product;
}
} // namespace

void ZVBRProductService::postCatalogueDidChange()
{
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(CatalogueDidChangeNotification));
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::newProductService()
{
    // The permission check and the alert happen inside createProductRecord.
    auto product = createProductRecord();
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    // The product must have a key before wrap accepts it, so it is saved before wrapping.
    if (!ZVBRProductServiceContext::saveForKey(*context, *product)) {
        ZVBRProductServiceContext::reportFailure(
            QStringLiteral("The new product could not be saved: %1").arg(context->lastError()));
        return nullptr;
    }
    postCatalogueDidChange();
    // Because isNew is true, wrap looks up the row only by a mapping entry left for this key
    // (otherwise making a new row) and saves that row. The scope cache is bypassed.
    return wrap(product, true);
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::newUnsavedProductService()
{
    auto product = createProductRecord();
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    ZVBRProductServiceContext route(context);
    // The row goes in once the product has its key, which is its foreign ID: inserted with
    // it, it would be written twice.
    auto row = context->create<GWConnectorMap>(kConnectorMapEntity, false);
    // Without a row the product record is deleted again, so no product lacking data stays in the
    // context.
    if (!row) {
        context->deleteObject(product, true);
        return nullptr;
    }
    row->setForeignAppName(ZVBRProductServiceContext::connectorMapAppName());
    row->setForeignEntityType(QString::fromLatin1(ProductEntityType));
    // The data starts empty and editable is true, since createProductRecord already refused users
    // without the right. The row's foreign ID stays unset until saveNewProductServices.
    return std::shared_ptr<ZVBRProductService>(new ZVBRProductService(product, row, QVariantMap(), true));
}

bool ZVBRProductService::saveNewProductServices(DLPObjectContext &context,
                                                const QList<std::shared_ptr<ZVBRProductService>> &products,
                                                QString *error)
{
    ZVBRProductServiceContext route(&context);
    // Either all three steps (both saves and the mapping entries) are stored, or none.
    const bool saved = context.performAsOneTransaction(
        [&](QString *why) {
            // The first save gives the new products their keys, which become the rows' foreign
            // IDs.
            if (!context.saveChanges(why))
                return false;
            QList<std::shared_ptr<ZVBRProductService>> tied;
            for (const auto &product : products) {
                const auto &record = product->m_productService;
                const auto &row = product->m_connectorMap;
                // Products that are unsaved, deleted, or whose row already has a key are skipped.
                // Calling this twice therefore ties each row once.
                if (!record->hasPrimaryKey() || record->isDeleted() || row->hasPrimaryKey())
                    continue;
                // The row gets its foreign ID from the product's key and is only then inserted, so
                // the row is written once.
                row->setForeignID(QString::number(record->primaryKey()));
                context.insertObject(row);
                tied.append(product);
            }
            // The second save gives the rows their keys, which the mapping entries need.
            if (!context.saveChanges(why))
                return false;
            for (const auto &product : std::as_const(tied)) {
                // A failed entry write fails the transaction, with the user-defaults error as the
                // reason.
                if (!ZVBRProductServiceContext::setMappingEntry(
                        context, QString::number(product->m_productService->primaryKey()),
                        product->m_connectorMap->primaryKey())) {
                    if (why)
                        *why = context.userDefaults().lastError();
                    return false;
                }
            }
            return true;
        },
        error);
    // The notification is posted only after a successful save of a non-empty list.
    if (saved && !products.isEmpty())
        postCatalogueDidChange();
    return saved;
}

void ZVBRProductService::showPermissionAlert()
{
    zvbrRunAlert(zvbrAlertWithMessage(QString::fromUtf8(PermissionMessage)));
}

namespace {
// This function-local static is made at first use. setSelectionPresenter replaces it, and an empty
// one means no chooser is installed.
ZVBRProductService::SelectionPresenter &selectionPresenter()
{
    static ZVBRProductService::SelectionPresenter presenter;
    return presenter;
}

ZVBRProductService::EditorPresenter &editorPresenter()
{
    static ZVBRProductService::EditorPresenter presenter;
    return presenter;
}
} // namespace

void ZVBRProductService::setSelectionPresenter(SelectionPresenter presenter)
{
    selectionPresenter() = std::move(presenter);
}

void ZVBRProductService::setEditorPresenter(EditorPresenter presenter)
{
    editorPresenter() = std::move(presenter);
}

std::shared_ptr<ZVBRProductServiceSelector>
ZVBRProductService::showProductSelectionDialogWithHandler(ZVBRProductServiceSelectionHandler *handler,
                                                          const std::function<void(qint64)> &completion)
{
    // An empty presenter falls through to the log line and a null result.
    if (const auto &present = selectionPresenter())
        return present(handler, completion);
    HLOG(QStringLiteral("No product chooser is installed"));
    return nullptr;
}

// ---- Record operations ----

bool ZVBRProductService::saveToConnectorMap()
{
    // Under a WriteBatch nothing is written and true is returned. The outermost batch's end calls
    // this again.
    if (m_writeBatchDepth > 0) {
        m_writePending = true;
        return true;
    }
    m_writePending = false;
    // Other users change a product while this copy is open, its stock above all (deliveries,
    // receipts, transfers): only the keys changed through this copy are written, over the row
    // as stored when it is saved, so a save from an older copy undoes nobody's change.
    QVariantMap changes = zvbrChangedKeys(m_baseData, m_objectData);
    // Keys set whole are written as this copy has them, even where they equal what was read.
    for (const QString &key : std::as_const(m_keysSetWhole))
        changes.insert(key, m_objectData.value(key));
    // A list changed by entry is edited again as stored, not written as this copy has it.
    const QList<StoredEdit> edits = std::exchange(m_storedEdits, {});
    // Keys covered by an entry edit are left out of the plain changes. The edit is replayed on the
    // stored list instead, so the stored list is not overwritten with this copy's.
    for (const StoredEdit &edit : edits) {
        for (const QString &key : edit.keys)
            changes.remove(key);
    }
    // With nothing to write, the row is only read again. This refreshes the copy with others'
    // changes.
    const auto merged = changes.isEmpty() && edits.isEmpty()
        ? std::optional(zvbrJSONDictionaryForForeignDatabase(*m_connectorMap))
        : zvbrEditForeignDatabaseOnSave(*m_connectorMap, [changes, edits](QVariantMap &stored) {
              // Inside the callback, plain changes go in first and then the edits in the order
              // made, all on the dictionary as stored at save.
              zvbrApplyChangedKeys(stored, changes);
              for (const StoredEdit &edit : edits)
                  edit.edit(stored);
          });
    // On failure the edits go back in front of any made since, keeping their order. m_baseData is
    // unchanged, so the plain changes are found again at the next save.
    if (!merged) {
        m_storedEdits = edits + m_storedEdits;
        return false;
    }
    // After a write, the copy and the base both equal the merged row. The next save then writes
    // only what changes after this point.
    m_keysSetWhole.clear();
    m_objectData = *merged;
    m_baseData = *merged;
    return true;
}

std::function<void()> ZVBRProductService::heldDataRestorer()
{
    // The restorer captures copies taken now and captures this as a raw pointer, so it must run
    // while the wrapper still lives.
    return [this, objectData = m_objectData, baseData = m_baseData,
            keysSetWhole = m_keysSetWhole, edits = m_storedEdits] {
        m_objectData = objectData;
        m_baseData = baseData;
        m_keysSetWhole = keysSetWhole;
        m_storedEdits = edits;
    };
}

ZVBRProductService::WriteBatch::WriteBatch(ZVBRProductService &product)
    : m_product(product)
{
    // Batches nest on one wrapper by counting depth.
    ++m_product.m_writeBatchDepth;
}

ZVBRProductService::WriteBatch::~WriteBatch()
{
    // Only the end of the outermost batch writes, and only if a setter asked. The save's result is
    // not passed on.
    if (--m_product.m_writeBatchDepth == 0 && m_product.m_writePending)
        m_product.saveToConnectorMap();
}

bool ZVBRProductService::deleteProductService()
{
    // Without the right to edit, the alert is shown and nothing is deleted.
    if (!m_isEditable) {
        showPermissionAlert();
        return false;
    }
    DLPObjectContext *context = objectContext();
    if (!context)
        return false;
    // Deleting several products is one action, told once.
    ZVBRRefusalTelling telling;
    ZVBRProductServiceContext route(context);
    QString error;
    // A refusal takes back this deletion only: the product stays, listed as stored, and what
    // other windows hold unsaved stays pending.
    const bool deleted = context->performAsOneTransaction(
        [&](QString *failure) {
            // An unsaved product has no mapping entry to remove.
            if (m_productService->hasPrimaryKey())
                ZVBRProductServiceContext::removeMappingEntry(
                    *context, QString::number(m_productService->primaryKey()));
            // The row and the product are deleted in the same transaction as the entry, and the
            // save that follows decides for all three.
            context->deleteObject(m_connectorMap);
            context->deleteObject(m_productService);
            return context->saveChanges(failure);
        },
        &error);
    // On refusal the user is told, with the database's reason.
    if (!deleted) {
        zvbrTellRefusedSave(QStringLiteral("The product could not be deleted."), error);
        return false;
    }
    postCatalogueDidChange();
    return true;
}

void ZVBRProductService::showEditDialog()
{
    // The editor opens with no tab identifier and no completion.
    showEditDialogWithTabViewIdentifier(QString(), {});
}

void ZVBRProductService::showEditDialogWithTabViewIdentifier(const QString &identifier,
                                                             const std::function<void(qint64)> &completion)
{
    // The completion receives 0 both when the user lacks the right and when no editor is
    // installed.
    if (!m_isEditable) {
        showPermissionAlert();
        if (completion)
            completion(0);
        return;
    }
    // The editor gets this wrapper as a shared pointer, so the wrapper must be owned by a
    // shared_ptr, as every factory here makes it.
    if (const auto &present = editorPresenter()) {
        present(shared_from_this(), identifier, completion);
        return;
    }
    HLOG(QStringLiteral("No product editor is installed"));
    if (completion)
        completion(0);
}

// ---- Dictionary helpers ----

QVariant ZVBRProductService::stored(const char *key) const
{
    const QVariant value = m_objectData.value(QLatin1String(key));
    return value.isNull() ? QVariant() : value; // JSON null counts as absent
}

void ZVBRProductService::store(const char *key, const QVariant &value)
{
    // An invalid value removes the key rather than storing a null.
    if (value.isValid())
        m_objectData.insert(QLatin1String(key), value);
    else
        m_objectData.remove(QLatin1String(key));
    // Each store triggers a write, which is deferred while a WriteBatch lives.
    saveToConnectorMap();
}

void ZVBRProductService::editStored(const QStringList &keys, const std::function<void(QVariantMap &data)> &edit)
{
    // The edit changes this copy now and is kept to be replayed on the row as stored at the next
    // save.
    edit(m_objectData);
    // The listed keys are what saveToConnectorMap drops from the plain changes, so they must name
    // every key the edit touches.
    m_storedEdits.append({keys, edit});
    saveToConnectorMap();
}

bool ZVBRProductService::storedBool(const char *key, bool absent) const
{
    // The absent default applies when the key is missing or JSON null.
    return ZVBRConfigurationRecord::boolFromValue(stored(key), absent);
}

std::optional<Decimal> ZVBRProductService::storedDecimal(const char *key) const
{
    return decimalFromVariant(stored(key));
}

QString ZVBRProductService::storedText(const char *key) const
{
    const QVariant value = stored(key);
    // Only a stored string counts. A number under a text key reads as empty text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void ZVBRProductService::storeText(const char *key, const QString &text)
{
    // Empty text removes the key rather than storing an empty string.
    store(key, text.isEmpty() ? QVariant() : QVariant(text));
}

void ZVBRProductService::storeDecimal(const char *key, const std::optional<Decimal> &value)
{
    store(key, value ? toVariant(*value) : QVariant());
}

QVariantList ZVBRProductService::sortedRows(const char *key) const
{
    QVariantList rows = stored(key).toList();
    // Rows without a usable quantity sort last and take part in no lookup.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant &a, const QVariant &b) {
        // A missing, non-map or non-decimal quantity gives nullopt.
        const auto qa = decimalFromVariant(a.toMap().value(QStringLiteral("quantity")));
        const auto qb = decimalFromVariant(b.toMap().value(QStringLiteral("quantity")));
        // A row with a quantity sorts before one without, and two rows without stay in their
        // order. Example: quantities [10, none, 5] give [5, 10, none].
        if (!qa || !qb)
            return qa.has_value() && !qb.has_value();
        return *qa < *qb;
    });
    return rows;
}
