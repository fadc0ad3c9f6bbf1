// The object context: records in memory over one SQL store. It stays one file on purpose:
// fetching, relationships, deleting and saving all keep the same private tables (registered
// records, pending changes, fetched relations), and a change to one must be read with the rest.
#include "DLPObjectContext.h"

#include "AttributeValue.h"
#include "Clock.h"
#include "DLPOptionsCache.h"
#include "DLPRefusedWritePresenter.h"
#include "EntityDescription.h"
#include "EntityKeyPathResolver.h"
#include "EntitySchema.h"
#include "GWUser.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "NotificationCenter.h"
#include "Predicate.h"
#include "PredicateSql.h"
#include "PredicateValues.h"
#include "RecordRegistry.h"
#include "SortDescriptor.h"
#include "SqlStore.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace {

const QString RootAlias = QStringLiteral("t0");

SqlDialect dialectOf(const SqlStore &store)
{
    return store.kind() == SqlStore::Kind::Postgres ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
}

// A thousand records' relationship in one statement: far below either database's limit of
// bound values, and the lists a screen shows at once fit one batch.
constexpr int BatchSize = 1024;
constexpr std::size_t GroupsPerEntity = 8;

bool byKey(const DLPObjectPtr &a, const DLPObjectPtr &b)
{
    return a->primaryKey() < b->primaryKey();
}

} // namespace

// Values by a record's key in pages of neighbouring keys, the page asked for last at hand:
// records read together have neighbouring keys, so most asks are an array access rather
// than a hash lookup. Holds plain pointers; the owner keeps what they point at.
template<class T>
class PagedByKey
{
public:
    T *find(qint64 key) const
    {
        const Page *page = pageFor(key);
        return page ? page->entries[slotOf(key)] : nullptr;
    }
    void insert(qint64 key, T *value)
    {
        Page *page = pageFor(key);
        if (!page) {
            auto &made = m_pages[key >> PageBits];
            made = std::make_unique<Page>();
            page = made.get();
            m_lastIndex = key >> PageBits;
            m_lastPage = page;
        }
        page->entries[slotOf(key)] = value;
    }
    void clear()
    {
        m_pages.clear();
        m_lastPage = nullptr;
    }

private:
    // Small pages: owners asked may lie far apart, and a page is made for each.
    static constexpr int PageBits = 6;
    struct Page
    {
        std::array<T *, std::size_t(1) << PageBits> entries {};
    };
    static std::size_t slotOf(qint64 key) { return std::size_t(key & ((qint64(1) << PageBits) - 1)); }
    Page *pageFor(qint64 key) const
    {
        const qint64 index = key >> PageBits;
        if (m_lastPage && m_lastIndex == index)
            return m_lastPage;
        const auto found = m_pages.find(index);
        if (found == m_pages.end())
            return nullptr;
        m_lastIndex = index;
        m_lastPage = found->second.get();
        return m_lastPage;
    }
    std::unordered_map<qint64, std::unique_ptr<Page>> m_pages;
    mutable qint64 m_lastIndex = 0;
    mutable Page *m_lastPage = nullptr;
};

struct DLPObjectContext::Private
{
    // A context over a store just opened; none, with the store's message, when it failed.
    static std::unique_ptr<DLPObjectContext> over(std::unique_ptr<SqlStore> store, const EntitySchema *schema,
                                                  const QString &message, QString *error);

    std::unique_ptr<SqlStore> store;
    const EntitySchema *schema = nullptr;
    DLPObjectContext *parent = nullptr;
    // The context this belongs to.
    DLPObjectContext *self = nullptr;

    // One object per stored record while anyone holds it.
    std::unordered_map<const EntityDescription *, RecordRegistry> registered;
    // Pending changes (held strongly until saved).
    std::vector<DLPObjectPtr> inserted;
    QHash<DLPObject *, DLPObjectPtr> updated;
    QHash<DLPObject *, DLPObjectPtr> deleted;
    QSet<DLPObject *> keepInTrash;
    // What a held read snapshot remembers; each entry keeps its owner alive, so no other
    // record can come to the same address meanwhile.
    int snapshotHolds = 0;
    quint64 readGeneration = 0;
    struct ToMany
    {
        DLPObjectPtr owner;
        QList<DLPObjectPtr> objects;
    };
    // Keyed by the schema's own descriptions: a list walk asks these once a record, and
    // hashing a name each time cost more than the asking.
    using ToManyKey = std::pair<const DLPObject *, const RelationshipDescription *>;
    using ToOneKey = std::pair<const EntityDescription *, qint64>;
    // Records without a key yet, by their address.
    QHash<ToManyKey, ToMany> toManySnapshot;
    // Records with a key (nearly all): by relationship and the key, the answers themselves
    // kept in the order given. A list walk asks one to-many of every record it reads.
    std::unordered_map<const RelationshipDescription *, PagedByKey<ToMany>> toManyByKey;
    std::deque<ToMany> toManyAnswers;
    // Stands in the answers for an owner whose answer was let go of, so that a batch read
    // for its neighbours does not read it again.
    ToMany forgottenAnswer;
    const ToMany *toManyEntry(const DLPObject &owner, const RelationshipDescription &r) const
    {
        if (owner.m_primaryKey > 0) {
            const auto pages = toManyByKey.find(&r);
            return pages == toManyByKey.end() ? nullptr : pages->second.find(owner.m_primaryKey);
        }
        const auto found = toManySnapshot.constFind({&owner, &r});
        return found == toManySnapshot.cend() ? nullptr : &*found;
    }
    const ToMany *toManyKnown(const DLPObject &owner, const RelationshipDescription &r) const
    {
        const ToMany *entry = toManyEntry(owner, r);
        return entry == &forgottenAnswer ? nullptr : entry;
    }
    // Neither answered nor let go of: one for a batch to read.
    bool toManyUnasked(const DLPObject &owner, const RelationshipDescription &r) const
    {
        return !toManyEntry(owner, r);
    }
    void rememberToMany(const DLPObjectPtr &owner, const RelationshipDescription &r, const QList<DLPObjectPtr> &objects)
    {
        if (owner->m_primaryKey > 0) {
            toManyAnswers.push_back({owner, objects});
            toManyByKey[&r].insert(owner->m_primaryKey, &toManyAnswers.back());
        } else {
            toManySnapshot.insert({owner.get(), &r}, {owner, objects});
        }
    }
    // Keys asked by to-one and by key that have no record (nullptr), and records found so.
    QHash<ToOneKey, DLPObjectPtr> toOneSnapshot;
    // Every record a fetch read under the snapshot, by entity and key, answering a later ask
    // by its key. A report reads tens of thousands: a slot in a page of neighbouring keys
    // costs less than a hash entry, and the records are held in the order they were read, so
    // that letting go of them walks memory (and the registry's pages) in order.
    std::unordered_map<const EntityDescription *, RecordRegistry> snapshotRead;
    std::vector<DLPObjectPtr> snapshotRecords;
    // Records forgotten since snapshotRecords was last made compact: they stay held there
    // until an eighth of it is forgotten, so that a walk reuses their memory for the next
    // batch while making it compact costs a few steps a record.
    std::size_t forgottenRecords = 0;
    void forgetOwned(const DLPObject &owner);
    void rememberInSnapshot(const EntityDescription &entity, const DLPObjectPtr &record)
    {
        RecordRegistry &read = snapshotRead[&entity];
        if (read.find(record->m_primaryKey) == record.get())
            return;
        read.insert(record->m_primaryKey, record.get());
        snapshotRecords.push_back(record);
    }
    // What the snapshot knows of the key: false when nothing; *record is nullptr for a key
    // known to have no record.
    bool snapshotKnows(const EntityDescription *entity, qint64 key, DLPObjectPtr *record) const
    {
        if (const auto read = snapshotRead.find(entity); read != snapshotRead.end()) {
            if (DLPObject *o = read->second.find(key)) {
                if (record)
                    *record = o->shared_from_this();
                return true;
            }
        }
        const auto found = toOneSnapshot.constFind({entity, key});
        if (found == toOneSnapshot.cend())
            return false;
        if (record)
            *record = *found;
        return true;
    }
    // Remembers the answer for the key (nullptr: none).
    void rememberKey(const EntityDescription *entity, qint64 key, const DLPObjectPtr &record)
    {
        if (record && record->m_primaryKey == key && record->m_entity == entity) {
            rememberInSnapshot(*entity, record);
            return;
        }
        if (const auto read = snapshotRead.find(entity); read != snapshotRead.end())
            read->second.remove(key);
        toOneSnapshot.insert({entity, key}, record);
    }
    // A batch of keys read by key: the records found, the other keys as having none.
    void rememberBatch(const EntityDescription *entity, const QList<qint64> &keys, const QList<DLPObjectPtr> &found)
    {
        for (const DLPObjectPtr &o : found)
            rememberKey(entity, o->m_primaryKey, o);
        for (const qint64 k : keys) {
            if (!snapshotKnows(entity, k, nullptr))
                toOneSnapshot.insert({entity, k}, nullptr);
        }
    }
    // Fetches by qualifier, by their SQL and bound values.
    QHash<QString, QList<DLPObjectPtr>> fetchSnapshot;
    // The keys (ascending) of the records that recent fetches read together, a few groups
    // per entity, so that a relationship asked of one of them under a read snapshot is read
    // for a batch of its neighbours in one statement rather than one statement a record.
    // Only keys: they hold no values that could go stale, and a record gone is skipped.
    std::unordered_map<const EntityDescription *, std::vector<std::shared_ptr<const std::vector<qint64>>>> fetchGroups;
    void rememberFetchGroup(const EntityDescription &entity, const QList<DLPObjectPtr> &records);
    // Up to BatchSize live records of the entity read together with `key` (that one first)
    // that `wanted` accepts.
    QList<DLPObjectPtr> batchNeighbours(const EntityDescription &entity, qint64 key,
                                        const std::function<bool(const DLPObjectPtr &)> &wanted) const;
    // "alias"."column" IN (?, ...) for the keys, padded to a few sizes so that the store keeps
    // few statements.
    static QString inList(const QString &column, QVariantList *parameters, const QList<qint64> &keys);
    // The text that tells one fetch from another (empty: not to be remembered).
    struct FetchRequest;
    static QString fetchKey(const FetchRequest &request);
    // The question itself (entity, qualifier text, bindings) as text, so that one asked again
    // under a read snapshot (a feature's permission asked once a line) is answered without
    // compiling its qualifier again; empty when a bound value has no plain text.
    static QString questionKey(const QString &name, const QString &qualifier, const QVariantMap &bindings);
    // Adds a value bound to a fetch to its key; false when it has no plain text.
    static bool appendKeyValue(QString &key, const QVariant &value);
    struct LinkChange
    {
        DLPObjectPtr a;
        DLPObjectPtr b;
        bool add;
    };
    std::vector<LinkChange> links;
    // Adds to the set the pending records owned by one in it (a document's lines, a record's
    // connector maps), and theirs.
    void addPendingOwnedBy(QSet<const DLPObject *> &records) const;
    // Records whose unsaved changes a window keeps after a refused save: only a save of them
    // writes them (holdUnsavedChanges).
    QHash<DLPObject *, DLPObjectPtr> held;
    // Those records with the pending records they own.
    QSet<const DLPObject *> heldElsewhere() const;

    quint64 insertSerial = 0;
    std::shared_ptr<GWUser> user;
    std::unique_ptr<MCUserDefaults> userDefaults;
    std::unique_ptr<DLPOptionsCache> optionsCache;
    QString lastError;
    bool saving = false;
    // While a user action runs as one transaction: what it inserted and what it changed, to be
    // taken back from memory when the action rolls back.
    int actionDepth = 0;
    // Records inserted while an action ran, in the order inserted.
    std::vector<DLPObjectPtr> actionInserted;
    // A record as it was before the action first changed it, with its unsaved changes (what
    // the user typed in another window), which a rollback gives back.
    struct PendingState
    {
        DLPObject::State state;
        qint64 primaryKey;
        bool updated;
        bool customChanged;
        bool keepInTrash;
        QVector<QVariant> values;
        QBitArray changed;
        QVariantMap customValues;
        QHash<QString, DLPObjectPtr> pendingTargets;
        std::vector<std::pair<int, DLPObject::SaveMerge>> saveMerges;
    };
    // What the action changed: with the record's state before (put back as it was), or
    // without (a record written on its own while it had no unsaved changes: read again as
    // stored).
    struct ActionWrite
    {
        DLPObjectPtr object;
        std::optional<PendingState> before;
    };
    std::vector<ActionWrite> actionUpdated;
    // For each running action, innermost last: the insert serial and the pending links when
    // it began, and the records whose state before it is kept.
    struct RunningAction
    {
        quint64 insertSerial;
        std::vector<LinkChange> links;
        QSet<const DLPObject *> kept;
    };
    std::vector<RunningAction> actions;
    // Keeps the record's state before the innermost action changes it (once an action).
    void keepStateBeforeAction(DLPObject &o);
    // Records another user deleted, found so while an action ran: nothing brings them back.
    QSet<const DLPObject *> actionGoneElsewhere;
    // What saves wrote and the notification has not told yet: held while an action runs, so
    // that only what its commit keeps is told.
    struct SavedRecords
    {
        QStringList inserted;
        QStringList updated;
        QStringList deleted;
        std::array<qsizetype, 3> sizes() const
        {
            return {inserted.size(), updated.size(), deleted.size()};
        }
        void truncate(const std::array<qsizetype, 3> &sizes)
        {
            inserted.resize(sizes[0]);
            updated.resize(sizes[1]);
            deleted.resize(sizes[2]);
        }
    };
    SavedRecords savedUntold;
    // Posts ObjectsDidSaveNotification for what saves wrote, unless an action is still running.
    void tellSaved(DLPObjectContext *sender);
    PendingState pendingState(const DLPObject &o) const;
    void restorePending(const DLPObjectPtr &o, const PendingState &before);
    // The record leaves the context as if never inserted.
    void dropInserted(const std::vector<DLPObjectPtr> &records);
    // Reads the record again as stored; a record gone from the store leaves the context.
    void reread(const DLPObjectPtr &o);

    // Records created without being inserted: they let go of the context when it goes.
    std::vector<std::weak_ptr<DLPObject>> transients;

    // A fetch: stored rows (unless `readStore` is false), then the context's pending
    // changes judged in memory.
    struct FetchRequest
    {
        const EntityDescription *entity = nullptr;
        bool readStore = true;
        QString joins;
        QString where;
        QVariantList parameters;
        // ORDER BY terms before the primary key, and a LIMIT (none when negative): only for
        // a request whose SQL restriction is complete and over an entity without changes here.
        QString orderBy;
        qsizetype limit = -1;
        // Judges records in memory; empty = every record matches.
        std::function<bool(const DLPObjectPtr &)> match;
        // The SQL restriction is only a broader filter: judge stored rows in memory too.
        bool judgeStoredRows = false;
    };

    QList<DLPObjectPtr> runFetch(DLPObjectContext *self, const FetchRequest &request, bool *ok);
    DLPObjectPtr materialize(DLPObjectContext *self, const EntityDescription &entity, SqlStore::Row &row);
    // The same with the entity's records by key at hand (a fetch reads many rows of one entity).
    DLPObjectPtr materialize(DLPObjectContext *self, const EntityDescription &entity, RecordRegistry &records,
                             SqlStore::Row &row);
    struct CompiledQualifier
    {
        std::optional<Predicate> predicate;
        FetchRequest request;
        QString error;
    };
    bool hasPendingChanges(const EntityDescription *entity) const
    {
        for (const auto &o : inserted) {
            if (o->m_entity == entity)
                return true;
        }
        for (const auto &o : updated) {
            if (o->m_entity == entity)
                return true;
        }
        for (const auto &o : deleted) {
            if (o->m_entity == entity)
                return true;
        }
        for (const auto &l : links) {
            if (l.a->m_entity == entity || l.b->m_entity == entity)
                return true;
        }
        return false;
    }
    // The values to write for a record: pending destinations become their keys, the
    // modification date becomes `now`. *problem is set for a destination never inserted.
    static QVector<QVariant> valuesToWrite(DLPObject &o, const QDateTime &now, QString *problem);
    // A value a save changed in place, to be put back when the save fails.
    struct ChangedSlot
    {
        DLPObject *object;
        int index;
        QVariant before;
    };
    // valuesToWrite() written into the record itself (a new record's values are written as
    // they are: copying them all would cost more than the few slots that change).
    static void writeValuesInPlace(DLPObject &o, const QDateTime &now, QString *problem,
                                   std::vector<ChangedSlot> &changed);
    // The changed columns of a record, with its modification date.
    static QList<int> changedColumns(const DLPObject &o);
    // The record was deleted through another connection: it leaves this context.
    void forgetDeletedElsewhere(const DLPObjectPtr &o);
    CompiledQualifier compileQualifier(const EntityDescription *entity, const QString &qualifier,
                                       const QVariantMap &bindings);
    static FetchRequest referencingRequest(const DLPObject &owner, const EntityDescription &entity,
                                           const RelationshipDescription &inverse);
};

// ---- Opening and closing. ----

DLPObjectContext::DLPObjectContext(std::unique_ptr<Private> p)
    : d(std::move(p))
{
    d->self = this;
}

std::unique_ptr<DLPObjectContext> DLPObjectContext::Private::over(std::unique_ptr<SqlStore> store,
                                                                  const EntitySchema *schema,
                                                                  const QString &message, QString *error)
{
    if (!store) {
        if (error)
            *error = message;
        HLOG(QStringLiteral("error: %1").arg(message));
        return nullptr;
    }
    auto p = std::make_unique<Private>();
    p->store = std::move(store);
    p->schema = schema;
    std::unique_ptr<DLPObjectContext> context(new DLPObjectContext(std::move(p)));
    context->d->userDefaults = std::make_unique<MCUserDefaults>(*context->d->store);
    context->d->optionsCache = std::make_unique<DLPOptionsCache>(*context);
    return context;
}

std::unique_ptr<DLPObjectContext> DLPObjectContext::open(const QString &storeUrl, QString *error)
{
    QString message;
    auto store = SqlStore::open(storeUrl, EntitySchema::standard(), &message);
    return Private::over(std::move(store), &EntitySchema::standard(), message, error);
}

DLPObjectContext::~DLPObjectContext()
{
    // Records may outlive their context: they let go of it here.
    auto detach = [](DLPObject *o) { o->m_context = nullptr; };
    for (const auto &entry : d->registered)
        entry.second.forEach(detach);
    for (const auto &o : d->inserted)
        detach(o.get());
    for (const auto &o : std::as_const(d->updated))
        detach(o.get());
    for (const auto &o : std::as_const(d->deleted))
        detach(o.get());
    for (const auto &l : d->links) {
        detach(l.a.get());
        detach(l.b.get());
    }
    if (d->user)
        detach(d->user.get());
    for (const auto &weak : d->transients) {
        if (auto o = weak.lock())
            detach(o.get());
    }
    d->optionsCache.reset();
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    d->links.clear();
    d->user.reset();
    d->registered.clear();
    d->userDefaults.reset();
    d->store.reset();
}

const EntitySchema &DLPObjectContext::schema() const
{
    return *d->schema;
}

QString DLPObjectContext::storeUrl() const
{
    return d->store->url();
}

SqlStore &DLPObjectContext::store() const
{
    return *d->store;
}

QDateTime DLPObjectContext::now() const
{
    return Clock::current().now();
}

QString DLPObjectContext::lastError() const
{
    return d->lastError;
}

// ---- Records in the context. ----

namespace {

DLPObjectPtr registeredObject(const std::unordered_map<const EntityDescription *, RecordRegistry> &registered,
                              const EntityDescription *entity, qint64 key)
{
    const auto entityIt = registered.find(entity);
    if (entityIt == registered.end())
        return nullptr;
    DLPObject *record = entityIt->second.find(key);
    return record ? record->weak_from_this().lock() : nullptr;
}

} // namespace

DLPObjectContext::ReadSnapshot::ReadSnapshot(DLPObjectContext &context)
    : m_context(context)
{
    ++m_context.d->snapshotHolds;
}

DLPObjectContext::ReadSnapshot::~ReadSnapshot()
{
    if (--m_context.d->snapshotHolds == 0)
        m_context.dropReadSnapshot();
}

quint64 DLPObjectContext::readGeneration() const
{
    return d->readGeneration;
}

void DLPObjectContext::dropReadSnapshot()
{
    ++d->readGeneration;
    d->toManySnapshot.clear();
    d->toOneSnapshot.clear();
    d->fetchSnapshot.clear();
    d->snapshotRead.clear();
    d->toManyByKey.clear();
    // Taken out first: the records go as these go, and nothing may find them meanwhile.
    std::deque<Private::ToMany> answers;
    answers.swap(d->toManyAnswers);
    std::vector<DLPObjectPtr> records;
    records.swap(d->snapshotRecords);
    d->forgottenRecords = 0;
    answers.clear();
}

void DLPObjectContext::Private::forgetOwned(const DLPObject &owner)
{
    if (owner.m_primaryKey <= 0)
        return;
    for (const RelationshipDescription &r : owner.m_entity->relationships()) {
        if (!r.isToMany() || r.deleteRule != RelationshipDescription::DeleteRule::Cascade)
            continue;
        const auto pages = toManyByKey.find(&r);
        ToMany *answer = pages == toManyByKey.end() ? nullptr : pages->second.find(owner.m_primaryKey);
        if (!answer || answer == &forgottenAnswer)
            continue;
        pages->second.insert(owner.m_primaryKey, &forgottenAnswer);
        // The deque's entry stays, empty: entries are found by address.
        const QList<DLPObjectPtr> objects = std::exchange(answer->objects, {});
        answer->owner.reset();
        for (const DLPObjectPtr &o : objects) {
            forgetOwned(*o);
            if (o->m_primaryKey <= 0)
                continue;
            const auto read = snapshotRead.find(o->m_entity);
            if (read != snapshotRead.end() && read->second.find(o->m_primaryKey) == o.get()) {
                read->second.remove(o->m_primaryKey);
                ++forgottenRecords;
            }
        }
    }
}

void DLPObjectContext::forgetOwnedRecordsRead(const QList<DLPObjectPtr> &records)
{
    if (d->snapshotHolds == 0)
        return;
    for (const DLPObjectPtr &o : records) {
        if (o && o->m_context == this)
            d->forgetOwned(*o);
    }
    if (d->forgottenRecords * 8 < d->snapshotRecords.size())
        return;
    // Kept: what the snapshot still answers by key. The rest goes with the old list.
    std::vector<DLPObjectPtr> kept;
    kept.reserve(d->snapshotRecords.size() - std::min(d->forgottenRecords, d->snapshotRecords.size()));
    for (DLPObjectPtr &o : d->snapshotRecords) {
        const auto read = d->snapshotRead.find(o->m_entity);
        if (read != d->snapshotRead.end() && read->second.find(o->m_primaryKey) == o.get())
            kept.push_back(std::move(o));
    }
    d->snapshotRecords.swap(kept);
    d->forgottenRecords = 0;
}

void DLPObjectContext::recordWillChange(DLPObject &object)
{
    dropReadSnapshot();
    if (object.m_state != DLPObject::State::Persistent)
        return;
    d->updated.insert(&object, object.shared_from_this());
}

void DLPObjectContext::keepStateBeforeAction(DLPObject &object)
{
    d->keepStateBeforeAction(object);
}

void DLPObjectContext::recordDestroyed(DLPObject &object)
{
    if (!object.hasPrimaryKey())
        return;
    const auto entityIt = d->registered.find(object.m_entity);
    if (entityIt != d->registered.end())
        entityIt->second.remove(object.m_primaryKey, &object);
}

DLPObjectPtr DLPObjectContext::createObjectForEntityNamed(const QString &name, bool insert,
                                                          bool setupInitialValues)
{
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity)
        return nullptr;
    DLPObjectPtr object = entity->createRecord();
    object->m_context = this;
    if (setupInitialValues)
        object->setupInitialValues();
    object->m_changed.fill(false);
    if (insert)
        insertObject(object);
    else
        d->transients.push_back(object);
    return object;
}

void DLPObjectContext::insertObject(const DLPObjectPtr &object)
{
    dropReadSnapshot();
    if (!object || object->m_context != this || object->m_state != DLPObject::State::Transient
        || object->hasPrimaryKey())
        return;
    object->m_state = DLPObject::State::Inserted;
    object->m_insertSerial = ++d->insertSerial;
    d->inserted.push_back(object);
    if (d->actionDepth > 0)
        d->actionInserted.push_back(object);
}

bool DLPObjectContext::hasChanges() const
{
    return !d->inserted.empty() || !d->updated.isEmpty() || !d->deleted.isEmpty()
           || !d->links.empty();
}

// ---- Fetching. ----


QList<DLPObjectPtr> DLPObjectContext::objectsForEntityNamed(const QString &name)
{
    d->lastError.clear();
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity) {
        d->lastError = QStringLiteral("Unknown entity \"%1\".").arg(name);
        return {};
    }
    Private::FetchRequest request;
    request.entity = entity;
    bool ok = true;
    return d->runFetch(this, request, &ok);
}

DLPObjectContext::Private::CompiledQualifier DLPObjectContext::Private::compileQualifier(
    const EntityDescription *entity, const QString &qualifier, const QVariantMap &bindings)
{
    CompiledQualifier result;
    const PredicateParseResult parsed = Predicate::parse(qualifier);
    if (!parsed.ok()) {
        result.error = parsed.error;
        return result;
    }
    result.predicate = *parsed.predicate;
    EntityKeyPathResolver resolver(*this->schema, *entity, RootAlias);
    const SqlWhere where = compilePredicateToSql(*result.predicate, bindings, resolver, dialectOf(*store));
    if (!where.ok()) {
        result.error = where.error;
        return result;
    }
    result.request.entity = entity;
    result.request.joins = resolver.joins();
    result.request.where = where.clause;
    result.request.parameters = where.parameters;
    result.request.judgeStoredRows = !where.complete;
    // A path through a record changed here must see the change: the stored rows of the
    // joined tables would not, so every record is judged in memory.
    for (const QString &joined : resolver.joinedEntities()) {
        if (hasPendingChanges(this->schema->entity(joined))) {
            result.request.joins.clear();
            result.request.where.clear();
            result.request.parameters.clear();
            result.request.judgeStoredRows = true;
            break;
        }
    }
    const Predicate predicate = *result.predicate;
    result.request.match = [predicate, bindings](const DLPObjectPtr &object) {
        return predicate.evaluate(KVC::wrap(object), bindings).matches;
    };
    return result;
}


QList<DLPObjectPtr> DLPObjectContext::objectsForEntityNamed(const QString &name,
                                                            const QString &qualifier,
                                                            const QVariantMap &bindings)
{
    d->lastError.clear();
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity) {
        d->lastError = QStringLiteral("Unknown entity \"%1\".").arg(name);
        return {};
    }
    if (qualifier.trimmed().isEmpty())
        return objectsForEntityNamed(name);
    // Under a read snapshot the same question (a setting's row, a feature's permission asked
    // once a line) is answered from memory after the first asking.
    const QString question = d->snapshotHolds > 0 ? Private::questionKey(name, qualifier, bindings) : QString();
    if (!question.isEmpty()) {
        if (const auto found = d->fetchSnapshot.constFind(question); found != d->fetchSnapshot.cend())
            return *found;
    }
    const Private::CompiledQualifier compiled = d->compileQualifier(entity, qualifier, bindings);
    if (!compiled.error.isEmpty()) {
        d->lastError = compiled.error;
        HLOG(QStringLiteral("error: %1").arg(compiled.error));
        return {};
    }
    bool ok = true;
    if (d->snapshotHolds == 0)
        return d->runFetch(this, compiled.request, &ok);
    // Another wording of a question asked before reads the same statement.
    const QString key = Private::fetchKey(compiled.request);
    if (key.isEmpty())
        return d->runFetch(this, compiled.request, &ok);
    QList<DLPObjectPtr> objects;
    if (const auto found = d->fetchSnapshot.constFind(key); found != d->fetchSnapshot.cend()) {
        objects = *found;
    } else {
        objects = d->runFetch(this, compiled.request, &ok);
        if (!ok)
            return objects;
        d->fetchSnapshot.insert(key, objects);
    }
    if (!question.isEmpty())
        d->fetchSnapshot.insert(question, objects);
    return objects;
}

QList<DLPObjectPtr> DLPObjectContext::objectsForEntityNamed(const QString &name, const QString &qualifier,
                                                            const QVariantMap &bindings,
                                                            const QList<SortDescriptor> &sortDescriptors,
                                                            qsizetype limit)
{
    d->lastError.clear();
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity) {
        d->lastError = QStringLiteral("Unknown entity \"%1\".").arg(name);
        return {};
    }
    limit = std::max<qsizetype>(limit, 0);
    Private::FetchRequest request;
    request.entity = entity;
    bool inSql = !d->hasPendingChanges(entity);
    if (!qualifier.trimmed().isEmpty()) {
        const Private::CompiledQualifier compiled = d->compileQualifier(entity, qualifier, bindings);
        if (!compiled.error.isEmpty()) {
            d->lastError = compiled.error;
            HLOG(QStringLiteral("error: %1").arg(compiled.error));
            return {};
        }
        request = compiled.request;
        inSql = inSql && !request.judgeStoredRows;
    }
    if (inSql && !sortDescriptors.isEmpty()) {
        // Only orders on the entity's own columns: a join would change the rows the
        // qualifier's joins give.
        EntityKeyPathResolver resolver(*d->schema, *entity, RootAlias);
        const std::optional<QString> orderBy = SortDescriptor::sqlOrderBy(sortDescriptors, resolver, dialectOf(*d->store));
        inSql = orderBy && resolver.joins().isEmpty();
        if (inSql)
            request.orderBy = *orderBy;
    }
    bool ok = true;
    if (inSql) {
        request.limit = limit;
        return d->runFetch(this, request, &ok);
    }
    // Changes made here (or an order SQL cannot give) are judged on the whole list: sorted
    // in memory as SortDescriptor sorts, ties kept by key, then cut.
    QList<DLPObjectPtr> all = d->runFetch(this, request, &ok);
    if (sortDescriptors.isEmpty() || all.size() < 2)
        return all.mid(0, limit);
    QVariantList wrapped;
    wrapped.reserve(all.size());
    for (const DLPObjectPtr &o : std::as_const(all))
        wrapped.append(KVC::wrap(o));
    QList<qsizetype> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (const SortDescriptor &descriptor : sortDescriptors) {
            if (const int c = descriptor.compareObjects(wrapped.at(a), wrapped.at(b)))
                return c < 0;
        }
        return false;
    });
    QList<DLPObjectPtr> sorted;
    for (qsizetype i = 0; i < order.size() && i < limit; ++i)
        sorted.append(all.at(order.at(i)));
    return sorted;
}

bool DLPObjectContext::Private::appendKeyValue(QString &key, const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        key += QStringLiteral("\n[");
        for (const QVariant &item : value.toList()) {
            if (!appendKeyValue(key, item))
                return false;
        }
        key += QLatin1Char(']');
        return true;
    }
    // A date's text leaves out its milliseconds.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        key += QStringLiteral("\nD:") + (date.isValid() ? QString::number(date.toMSecsSinceEpoch()) : QString());
        return true;
    }
    if (!value.isNull() && !value.canConvert<QString>())
        return false;
    key += QLatin1Char('\n') + QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
    return true;
}

QString DLPObjectContext::Private::questionKey(const QString &name, const QString &qualifier,
                                               const QVariantMap &bindings)
{
    // Starts with a character no fetch key starts with (those start with an entity's name).
    QString key = QLatin1Char('?') + name + QLatin1Char('\n') + qualifier;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        key += QStringLiteral("\n$") + it.key();
        if (!appendKeyValue(key, it.value()))
            return {};
    }
    return key;
}

QString DLPObjectContext::Private::fetchKey(const FetchRequest &request)
{
    // Values that have no plain text (none are bound today) make the fetch one not remembered.
    QString key = request.entity->name() + QLatin1Char('\n') + request.joins + QLatin1Char('\n') + request.where;
    for (const QVariant &parameter : request.parameters) {
        if (!appendKeyValue(key, parameter))
            return {};
    }
    return key;
}

std::optional<QList<DLPObjectContext::StoredValues>>
DLPObjectContext::storedValuesForEntityNamed(const QString &name, const QStringList &attributes)
{
    return storedValuesForEntityNamed(name, attributes, QString(), {});
}

std::optional<QList<DLPObjectContext::StoredValues>>
DLPObjectContext::storedValuesForEntityNamed(const QString &name, const QStringList &attributes,
                                             const QString &qualifier, const QVariantMap &bindings)
{
    d->lastError.clear();
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity) {
        d->lastError = QStringLiteral("Unknown entity \"%1\".").arg(name);
        return std::nullopt;
    }
    QList<int> columns {entity->attributeIndex(entity->primaryKey())};
    for (const QString &attribute : attributes) {
        const int index = entity->attributeIndex(attribute);
        if (index < 0) {
            d->lastError = QStringLiteral("Unknown attribute \"%1\" of \"%2\".").arg(attribute, name);
            return std::nullopt;
        }
        columns.append(index);
    }
    if (d->hasPendingChanges(entity))
        return std::nullopt;
    QString from = QStringLiteral("FROM %1 %2").arg(SqlStore::quote(entity->name()), SqlStore::quote(RootAlias));
    QVariantList parameters;
    if (!qualifier.trimmed().isEmpty()) {
        const Private::CompiledQualifier compiled = d->compileQualifier(entity, qualifier, bindings);
        if (!compiled.error.isEmpty()) {
            d->lastError = compiled.error;
            HLOG(QStringLiteral("error: %1").arg(compiled.error));
            return std::nullopt;
        }
        // Rows SQL only narrows (or whose paths pass through records changed here) are judged
        // on their records.
        if (compiled.request.judgeStoredRows)
            return std::nullopt;
        if (!compiled.request.joins.isEmpty())
            from += QLatin1Char(' ') + compiled.request.joins;
        if (!compiled.request.where.isEmpty())
            from += QStringLiteral(" WHERE ") + compiled.request.where;
        parameters = compiled.request.parameters;
    }
    from += QStringLiteral(" ORDER BY %1.%2").arg(SqlStore::quote(RootAlias), SqlStore::quote(entity->primaryKey()));
    QList<StoredValues> result;
    QString error;
    const bool read = d->store->selectColumns(*entity, columns, RootAlias, from, parameters,
                                              [&result](const QVector<QVariant> &values) {
                                                  StoredValues row;
                                                  row.primaryKey = values.at(0).toLongLong();
                                                  row.values.reserve(values.size() - 1);
                                                  for (qsizetype i = 1; i < values.size(); ++i)
                                                      row.values.append(values.at(i));
                                                  result.append(std::move(row));
                                              },
                                              &error);
    if (!read) {
        d->lastError = error;
        HLOG(QStringLiteral("error: %1").arg(error));
        return std::nullopt;
    }
    return result;
}

qint64 DLPObjectContext::resultCountForEntityNamed(const QString &name, const QString &qualifier,
                                                   const QVariantMap &bindings)
{
    d->lastError.clear();
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity) {
        d->lastError = QStringLiteral("Unknown entity \"%1\".").arg(name);
        return -1;
    }
    Private::FetchRequest request;
    request.entity = entity;
    if (!qualifier.trimmed().isEmpty()) {
        const Private::CompiledQualifier compiled = d->compileQualifier(entity, qualifier, bindings);
        if (!compiled.error.isEmpty()) {
            d->lastError = compiled.error;
            HLOG(QStringLiteral("error: %1").arg(compiled.error));
            return -1;
        }
        request = compiled.request;
    }
    if (!d->hasPendingChanges(entity) && !request.judgeStoredRows) {
        QString from = QStringLiteral("FROM %1 %2").arg(SqlStore::quote(entity->name()), SqlStore::quote(RootAlias));
        if (!request.joins.isEmpty())
            from += QLatin1Char(' ') + request.joins;
        if (!request.where.isEmpty())
            from += QStringLiteral(" WHERE ") + request.where;
        QString error;
        const auto n = d->store->count(from, request.parameters, &error);
        if (!n) {
            d->lastError = error;
            HLOG(QStringLiteral("error: %1").arg(error));
            return -1;
        }
        return *n;
    }
    bool ok = true;
    const auto list = d->runFetch(this, request, &ok);
    return ok ? list.size() : -1;
}

DLPObjectPtr DLPObjectContext::objectForEntityNamed(const QString &name, const QVariant &primaryKey)
{
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity)
        return nullptr;
    bool ok = false;
    const QVariant key = AttributeValue::coerce(primaryKey, AttributeType::Integer, &ok);
    if (!ok || !key.isValid() || key.toLongLong() <= 0)
        return nullptr;
    // A record with unsaved changes is answered from memory; others are read again, so
    // that a record deleted through another connection is not returned (but once in a read
    // snapshot, which remembers what it read).
    if (DLPObjectPtr existing = registeredObject(d->registered, entity, key.toLongLong())) {
        if (existing->isDeleted())
            return nullptr;
        if (existing->hasChanges())
            return existing;
    }
    if (d->snapshotHolds > 0) {
        if (DLPObjectPtr known; d->snapshotKnows(entity, key.toLongLong(), &known))
            return known;
    }
    Private::FetchRequest request;
    request.entity = entity;
    request.where = SqlStore::quote(RootAlias) + QLatin1Char('.') + SqlStore::quote(entity->primaryKey())
                    + QStringLiteral(" = ?");
    request.parameters = {key};
    const qint64 wanted = key.toLongLong();
    request.match = [wanted](const DLPObjectPtr &o) { return o->primaryKey() == wanted; };
    bool fetched = true;
    const auto list = d->runFetch(this, request, &fetched);
    DLPObjectPtr found = list.isEmpty() ? nullptr : list.first();
    if (fetched && d->snapshotHolds > 0)
        d->rememberKey(entity, wanted, found);
    return found;
}

void DLPObjectContext::prefetchObjectsForEntityNamed(const QString &name, const QList<qint64> &keys)
{
    const EntityDescription *entity = d->schema->entity(name);
    if (!entity || d->snapshotHolds == 0)
        return;
    QList<qint64> missing;
    QSet<qint64> seen;
    for (const qint64 k : keys) {
        if (k > 0 && !seen.contains(k) && !d->snapshotKnows(entity, k, nullptr)) {
            seen.insert(k);
            missing.append(k);
        }
    }
    for (qsizetype first = 0; first < missing.size(); first += BatchSize) {
        const QList<qint64> batch = missing.mid(first, BatchSize);
        const QSet<qint64> wanted(batch.cbegin(), batch.cend());
        Private::FetchRequest request;
        request.entity = entity;
        request.where = Private::inList(entity->primaryKey(), &request.parameters, batch);
        request.match = [&wanted](const DLPObjectPtr &o) { return wanted.contains(o->m_primaryKey); };
        bool ok = true;
        const QList<DLPObjectPtr> found = d->runFetch(this, request, &ok);
        if (!ok)
            return;
        d->rememberBatch(entity, batch, found);
    }
}

DLPObjectPtr DLPObjectContext::objectForStringReferenceIdentifier(const QString &reference)
{
    const int dash = reference.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return nullptr;
    bool ok = false;
    const qint64 key = reference.mid(dash + 1).toLongLong(&ok);
    if (!ok || key <= 0)
        return nullptr;
    return objectForEntityNamed(reference.left(dash), key);
}

DLPObjectPtr DLPObjectContext::Private::materialize(DLPObjectContext *self,
                                                   const EntityDescription &entity,
                                                   SqlStore::Row &row)
{
    return materialize(self, entity, registered[&entity], row);
}

DLPObjectPtr DLPObjectContext::Private::materialize(DLPObjectContext *self,
                                                   const EntityDescription &entity,
                                                   RecordRegistry &records, SqlStore::Row &row)
{
    const qint64 key = row.values.at(0).toLongLong();
    DLPObject *known = records.find(key);
    DLPObjectPtr object = known ? known->weak_from_this().lock() : nullptr;
    if (!object) {
        object = entity.createRecord();
        object->m_context = self;
        object->m_state = DLPObject::State::Persistent;
        object->m_primaryKey = key;
        records.insert(key, object.get());
    } else if (object->m_state != DLPObject::State::Persistent || object->m_updated) {
        // Unsaved changes win over the stored row.
        return object;
    }
    // Swapped, not moved: the row gets the record's former list to fill with the next row.
    object->m_values.swap(row.values);
    object->m_customValues = std::move(row.customValues);
    return object;
}

QList<DLPObjectPtr> DLPObjectContext::Private::runFetch(DLPObjectContext *self,
                                                        const FetchRequest &request, bool *ok)
{
    const EntityDescription &entity = *request.entity;
    const auto matches = [&](const DLPObjectPtr &o) { return !request.match || request.match(o); };
    // Records changed here are judged in memory: their stored rows are remembered so that
    // they are not added twice. Most fetches have none and skip that.
    const bool anyUpdated = std::any_of(updated.cbegin(), updated.cend(), [&](const DLPObjectPtr &o) {
        return o->m_entity == &entity;
    });
    QList<DLPObjectPtr> result;
    QSet<DLPObject *> seen;
    *ok = true;
    if (request.readStore) {
        QString from = QStringLiteral("FROM %1 %2").arg(SqlStore::quote(entity.name()), SqlStore::quote(RootAlias));
        if (!request.joins.isEmpty())
            from += QLatin1Char(' ') + request.joins;
        if (!request.where.isEmpty())
            from += QStringLiteral(" WHERE ") + request.where;
        // Rows wanted by key only are put in order here: rows found through an index (a batch
        // by owners' keys) the database would first copy whole, every column, into a sort.
        const bool orderHere = request.orderBy.isEmpty() && request.limit < 0;
        if (!orderHere) {
            from += QStringLiteral(" ORDER BY ");
            if (!request.orderBy.isEmpty())
                from += request.orderBy + QStringLiteral(", ");
            from += QStringLiteral("%1.%2").arg(SqlStore::quote(RootAlias), SqlStore::quote(entity.primaryKey()));
            if (request.limit >= 0)
                from += QStringLiteral(" LIMIT %1").arg(request.limit);
        }
        QString error;
        // Only records are made while the rows are read: judging one may fetch others, which
        // waits until the statement is done.
        auto &records = registered[&entity];
        const bool read = store->selectRows(entity, RootAlias, from, request.parameters, [&](SqlStore::Row &row) {
            result.append(materialize(self, entity, records, row));
        }, &error);
        if (!read) {
            lastError = error;
            HLOG(QStringLiteral("error: %1").arg(error));
            *ok = false;
            return {};
        }
        if (orderHere && !std::is_sorted(result.cbegin(), result.cend(), byKey))
            std::sort(result.begin(), result.end(), byKey);
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [&](const DLPObjectPtr &o) {
                                        return o->m_state == DLPObject::State::Deleted
                                               || ((o->m_updated || request.judgeStoredRows) && !matches(o));
                                    }),
                     result.end());
        if (result.size() > 1)
            rememberFetchGroup(entity, result);
        // Under a read snapshot a record read by any fetch answers a later ask by its key.
        if (snapshotHolds > 0) {
            for (const DLPObjectPtr &o : std::as_const(result)) {
                if (o->m_primaryKey > 0)
                    rememberInSnapshot(entity, o);
            }
        }
        if (anyUpdated) {
            for (const DLPObjectPtr &o : std::as_const(result))
                seen.insert(o.get());
        }
    }
    // Records changed here whose stored row did not match.
    bool added = false;
    if (anyUpdated) {
        for (const DLPObjectPtr &o : std::as_const(updated)) {
            if (o->m_entity == &entity && !seen.contains(o.get()) && !o->isDeleted() && matches(o)) {
                result.append(o);
                added = true;
            }
        }
    }
    if (added)
        std::stable_sort(result.begin(), result.end(), byKey);
    for (const DLPObjectPtr &o : inserted) {
        if (o->m_entity == &entity && o->isInserted() && matches(o))
            result.append(o);
    }
    return result;
}

// ---- Relationships. ----

void DLPObjectContext::Private::rememberFetchGroup(const EntityDescription &entity, const QList<DLPObjectPtr> &records)
{
    auto keys = std::make_shared<std::vector<qint64>>();
    keys->reserve(std::size_t(records.size()));
    for (const DLPObjectPtr &o : records) {
        if (o->hasPrimaryKey())
            keys->push_back(o->m_primaryKey);
    }
    std::sort(keys->begin(), keys->end());
    auto &groups = fetchGroups[&entity];
    if (groups.size() >= GroupsPerEntity)
        groups.erase(groups.begin());
    groups.push_back(std::move(keys));
}

QList<DLPObjectPtr> DLPObjectContext::Private::batchNeighbours(const EntityDescription &entity, qint64 key,
                                                              const std::function<bool(const DLPObjectPtr &)> &wanted) const
{
    QList<DLPObjectPtr> batch;
    const auto groupsIt = fetchGroups.find(&entity);
    const auto recordsIt = registered.find(&entity);
    if (groupsIt == fetchGroups.end() || recordsIt == registered.end())
        return batch;
    // The newest group holding the key: the list being walked now.
    for (auto group = groupsIt->second.rbegin(); group != groupsIt->second.rend(); ++group) {
        const std::vector<qint64> &keys = **group;
        const auto at = std::lower_bound(keys.begin(), keys.end(), key);
        if (at == keys.end() || *at != key)
            continue;
        // From the key on, then from the start of the group: a walk goes forward mostly.
        const std::size_t first = std::size_t(at - keys.begin());
        for (std::size_t step = 0; step < keys.size() && batch.size() < BatchSize; ++step) {
            const qint64 k = keys[(first + step) % keys.size()];
            DLPObject *record = recordsIt->second.find(k);
            DLPObjectPtr o = record ? record->weak_from_this().lock() : nullptr;
            if (o && !o->isDeleted() && wanted(o))
                batch.append(o);
        }
        break;
    }
    return batch;
}

QString DLPObjectContext::Private::inList(const QString &column, QVariantList *parameters, const QList<qint64> &keys)
{
    qsizetype size = 8;
    while (size < keys.size())
        size *= 4;
    size = std::min<qsizetype>(size, std::max<qsizetype>(BatchSize, keys.size()));
    QString marks;
    marks.reserve(size * 2);
    for (qsizetype i = 0; i < size; ++i) {
        parameters->append(keys.at(std::min(i, keys.size() - 1)));
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    }
    return SqlStore::quote(RootAlias) + QLatin1Char('.') + SqlStore::quote(column) + QStringLiteral(" IN (") + marks
           + QLatin1Char(')');
}

DLPObjectPtr DLPObjectContext::resolveToOne(const DLPObject &object, const RelationshipDescription &r)
{
    const int index = object.m_entity->attributeIndex(r.foreignKey);
    const QVariant key = object.m_values.at(index);
    if (!key.isValid() || key.toLongLong() <= 0)
        return nullptr;
    if (d->snapshotHolds == 0)
        return objectForEntityNamed(r.destination, key);
    const EntityDescription *destination = d->schema->entity(r.destination);
    if (!destination)
        return nullptr;
    if (DLPObjectPtr known; d->snapshotKnows(destination, key.toLongLong(), &known))
        return known;
    if (object.hasPrimaryKey()) {
        // The same relationship of the records read with this one, in one statement.
        QList<qint64> keys;
        QSet<qint64> seen;
        d->batchNeighbours(*object.m_entity, object.m_primaryKey, [&](const DLPObjectPtr &o) {
            const qint64 k = o->m_values.at(index).toLongLong();
            if (k <= 0 || seen.contains(k) || d->snapshotKnows(destination, k, nullptr))
                return false;
            seen.insert(k);
            keys.append(k);
            return true;
        });
        if (keys.size() > 1) {
            Private::FetchRequest request;
            request.entity = destination;
            request.where = Private::inList(destination->primaryKey(), &request.parameters, keys);
            // Records changed here are judged as a fetch by key would judge them.
            request.match = [&seen](const DLPObjectPtr &o) { return seen.contains(o->m_primaryKey); };
            bool ok = true;
            const QList<DLPObjectPtr> found = d->runFetch(this, request, &ok);
            if (ok) {
                d->rememberBatch(destination, keys, found);
                DLPObjectPtr known;
                d->snapshotKnows(destination, key.toLongLong(), &known);
                return known;
            }
        }
    }
    DLPObjectPtr resolved = objectForEntityNamed(r.destination, key);
    d->rememberKey(destination, key.toLongLong(), resolved);
    return resolved;
}

// Records of `entity` whose to-one `inverse` points at `owner`.
DLPObjectContext::Private::FetchRequest DLPObjectContext::Private::referencingRequest(
    const DLPObject &owner, const EntityDescription &entity, const RelationshipDescription &inverse)
{
    Private::FetchRequest request;
    request.entity = &entity;
    const DLPObject *ownerPtr = &owner;
    const QString relationship = inverse.name;
    request.match = [ownerPtr, relationship](const DLPObjectPtr &o) {
        return o->pointsTo(relationship, *ownerPtr);
    };
    if (owner.hasPrimaryKey()) {
        request.where = SqlStore::quote(RootAlias) + QLatin1Char('.') + SqlStore::quote(inverse.foreignKey)
                        + QStringLiteral(" = ?");
        request.parameters = {owner.primaryKey()};
    } else {
        request.readStore = false;
    }
    return request;
}

QList<DLPObjectPtr> DLPObjectContext::fetchToMany(const DLPObject &object, const RelationshipDescription &r)
{
    const EntityDescription *destination = d->schema->entity(r.destination);
    const RelationshipDescription *inverse = destination ? destination->relationship(r.inverse) : nullptr;
    if (!inverse)
        return {};
    bool ok = true;
    if (d->snapshotHolds == 0)
        return d->runFetch(this, Private::referencingRequest(object, *destination, *inverse), &ok);
    if (const Private::ToMany *known = d->toManyKnown(object, r))
        return known->objects;
    if (object.hasPrimaryKey()) {
        // The same relationship of the records read with this one, in one statement.
        const QList<DLPObjectPtr> owners = d->batchNeighbours(*object.m_entity, object.m_primaryKey, [&](const DLPObjectPtr &o) {
            return o.get() == &object || d->toManyUnasked(*o, r);
        });
        if (owners.size() > 1) {
            QList<qint64> keys;
            QSet<qint64> ownerKeys;
            keys.reserve(owners.size());
            for (const DLPObjectPtr &o : owners) {
                keys.append(o->m_primaryKey);
                ownerKeys.insert(o->m_primaryKey);
            }
            // The owner's key a record points at; 0 for an unsaved owner (none of these).
            const int foreignKey = destination->attributeIndex(inverse->foreignKey);
            const QString inverseName = inverse->name;
            auto ownerOf = [foreignKey, inverseName](const DLPObjectPtr &o) -> qint64 {
                if (o->m_pendingTargets.contains(inverseName))
                    return 0;
                return o->m_values.at(foreignKey).toLongLong();
            };
            Private::FetchRequest request;
            request.entity = destination;
            request.where = Private::inList(inverse->foreignKey, &request.parameters, keys);
            // Records changed here are judged by where they point now, as a fetch of one
            // owner's records would judge them.
            request.match = [&](const DLPObjectPtr &o) { return ownerKeys.contains(ownerOf(o)); };
            bool ok = true;
            const QList<DLPObjectPtr> found = d->runFetch(this, request, &ok);
            if (ok) {
                QHash<qint64, QList<DLPObjectPtr>> byOwner;
                for (const DLPObjectPtr &o : found)
                    byOwner[ownerOf(o)].append(o);
                for (const DLPObjectPtr &owner : owners)
                    d->rememberToMany(owner, r, byOwner.value(owner->m_primaryKey));
                if (const Private::ToMany *known = d->toManyKnown(object, r))
                    return known->objects;
            }
        }
    }
    QList<DLPObjectPtr> objects = d->runFetch(this, Private::referencingRequest(object, *destination, *inverse), &ok);
    if (ok)
        d->rememberToMany(std::const_pointer_cast<DLPObject>(object.shared_from_this()), r, objects);
    return objects;
}

bool DLPObjectContext::fetchLinkedBatch(const DLPObject &object, const RelationshipDescription &r)
{
    const EntityDescription *destination = d->schema->entity(r.destination);
    if (!destination || !object.hasPrimaryKey())
        return false;
    const QList<DLPObjectPtr> owners = d->batchNeighbours(*object.m_entity, object.m_primaryKey, [&](const DLPObjectPtr &o) {
        return o.get() == &object || d->toManyUnasked(*o, r);
    });
    if (owners.size() < 2)
        return false;
    QList<qint64> ownerKeys;
    ownerKeys.reserve(owners.size());
    for (const DLPObjectPtr &o : owners)
        ownerKeys.append(o->m_primaryKey);
    QList<std::pair<qint64, qint64>> pairs;
    QString error;
    if (!d->store->selectLinkedKeys(object.entityName(), ownerKeys, destination->name(), &pairs, &error)) {
        d->lastError = error;
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    // The linked records themselves, a batch a statement; those deleted here are left out.
    QList<qint64> targetKeys;
    QSet<qint64> seenTargets;
    for (const auto &pair : std::as_const(pairs)) {
        if (!seenTargets.contains(pair.second)) {
            seenTargets.insert(pair.second);
            targetKeys.append(pair.second);
        }
    }
    QHash<qint64, DLPObjectPtr> targets;
    for (qsizetype first = 0; first < targetKeys.size(); first += BatchSize) {
        const QList<qint64> batch = targetKeys.mid(first, BatchSize);
        Private::FetchRequest request;
        request.entity = destination;
        request.where = Private::inList(destination->primaryKey(), &request.parameters, batch);
        // Only stored rows: a record inserted here has no stored link yet.
        request.match = [&seenTargets](const DLPObjectPtr &o) {
            return o->hasPrimaryKey() && seenTargets.contains(o->m_primaryKey);
        };
        bool ok = true;
        const QList<DLPObjectPtr> found = d->runFetch(this, request, &ok);
        if (!ok)
            return false;
        for (const DLPObjectPtr &o : found)
            targets.insert(o->m_primaryKey, o);
    }
    QHash<qint64, QList<DLPObjectPtr>> byOwner;
    for (const auto &[source, target] : std::as_const(pairs)) {
        if (const DLPObjectPtr o = targets.value(target); o && !o->isDeleted())
            byOwner[source].append(o);
    }
    for (const DLPObjectPtr &owner : owners) {
        QList<DLPObjectPtr> linked = byOwner.value(owner->m_primaryKey);
        applyPendingLinks(*owner, destination, linked);
        d->rememberToMany(owner, r, linked);
    }
    return true;
}

void DLPObjectContext::applyPendingLinks(const DLPObject &object, const EntityDescription *destination,
                                         QList<DLPObjectPtr> &result) const
{
    for (const auto &change : d->links) {
        DLPObjectPtr other;
        if (change.a.get() == &object)
            other = change.b;
        else if (change.b.get() == &object)
            other = change.a;
        if (!other || other->m_entity != destination)
            continue;
        const bool present = result.contains(other);
        if (change.add && !present && !other->isDeleted())
            result.append(other);
        else if (!change.add && present)
            result.removeAll(other);
    }
}

QList<DLPObjectPtr> DLPObjectContext::fetchLinked(const DLPObject &object, const RelationshipDescription &r)
{
    const EntityDescription *destination = d->schema->entity(r.destination);
    if (!destination)
        return {};
    if (d->snapshotHolds > 0) {
        // The records read with this one have their links read together, in two statements.
        if (!d->toManyKnown(object, r))
            fetchLinkedBatch(object, r);
        if (const Private::ToMany *known = d->toManyKnown(object, r))
            return known->objects;
    }
    QList<DLPObjectPtr> result;
    if (object.hasPrimaryKey()) {
        const QString l = QStringLiteral("l");
        const QString from = QStringLiteral("FROM %1 %2 JOIN %3 %4 ON %4.%5 = %2.%6 "
                                            "WHERE %4.%7 = ? AND %4.%8 = ? AND %4.%9 = ? ORDER BY %4.%10")
                                 .arg(SqlStore::quote(destination->name()), SqlStore::quote(RootAlias),
                                      SqlStore::quote(SqlStore::linkTable()), SqlStore::quote(l),
                                      SqlStore::quote(QStringLiteral("targetKey")),
                                      SqlStore::quote(destination->primaryKey()),
                                      SqlStore::quote(QStringLiteral("sourceEntity")),
                                      SqlStore::quote(QStringLiteral("sourceKey")),
                                      SqlStore::quote(QStringLiteral("targetEntity")),
                                      SqlStore::quote(QStringLiteral("linkID")));
        QList<SqlStore::Row> rows;
        QString error;
        if (!d->store->selectRows(*destination, RootAlias, from,
                                  {object.entityName(), object.primaryKey(), destination->name()}, &rows,
                                  &error)) {
            d->lastError = error;
            HLOG(QStringLiteral("error: %1").arg(error));
            return {};
        }
        for (SqlStore::Row &row : rows) {
            DLPObjectPtr o = d->materialize(this, *destination, row);
            if (!o->isDeleted())
                result.append(o);
        }
        // The linked records were read together: their own relationships may be too.
        if (result.size() > 1)
            d->rememberFetchGroup(*destination, result);
    }
    applyPendingLinks(object, destination, result);
    if (d->snapshotHolds > 0 && object.hasPrimaryKey())
        d->rememberToMany(std::const_pointer_cast<DLPObject>(object.shared_from_this()), r, result);
    return result;
}

QList<DLPObjectPtr> DLPObjectContext::sourceListsForEntityNamed(const QString &name)
{
    Private::FetchRequest request;
    request.entity = d->schema->entity(QStringLiteral("SourceList"));
    request.where = SqlStore::quote(RootAlias) + QLatin1Char('.') + SqlStore::quote(QStringLiteral("forEntityName"))
                    + QStringLiteral(" = ?");
    request.parameters = {name};
    request.match = [name](const DLPObjectPtr &o) {
        return o->textValue(QStringLiteral("forEntityName")) == name;
    };
    bool ok = true;
    return d->runFetch(this, request, &ok);
}

namespace {

bool canLink(const DLPObject &a, const DLPObject &b)
{
    for (const RelationshipDescription &r : a.entity().relationships()) {
        if (r.isManyToMany() && r.destination == b.entityName())
            return true;
    }
    return false;
}

} // namespace

bool DLPObjectContext::linkObject(const DLPObjectPtr &object, const DLPObjectPtr &toObject)
{
    if (!object || !toObject || object == toObject || object->m_context != this
        || toObject->m_context != this || object->isDeleted() || toObject->isDeleted()
        || !canLink(*object, *toObject))
        return false;
    dropReadSnapshot();
    d->links.push_back({object, toObject, true});
    return true;
}

bool DLPObjectContext::unlinkObject(const DLPObjectPtr &object, const DLPObjectPtr &fromObject)
{
    if (!object || !fromObject || object->m_context != this || fromObject->m_context != this
        || !canLink(*object, *fromObject))
        return false;
    dropReadSnapshot();
    d->links.push_back({object, fromObject, false});
    return true;
}

// ---- Deleting. ----

void DLPObjectContext::deleteObject(const DLPObjectPtr &object, bool skipTrash)
{
    dropReadSnapshot();
    if (!object || object->m_context != this || object->isDeleted())
        return;
    d->keepStateBeforeAction(*object);
    const DLPObject::State prior = object->m_state;
    object->m_state = DLPObject::State::Deleted;
    if (prior == DLPObject::State::Inserted) {
        d->inserted.erase(std::remove(d->inserted.begin(), d->inserted.end(), object), d->inserted.end());
    } else if (prior == DLPObject::State::Persistent) {
        d->updated.remove(object.get());
        d->deleted.insert(object.get(), object);
        if (!skipTrash)
            d->keepInTrash.insert(object.get());
    }
    // Pending links of the record go with it; stored ones are removed at the save.
    d->links.erase(std::remove_if(d->links.begin(), d->links.end(),
                                  [&](const Private::LinkChange &l) { return l.a == object || l.b == object; }),
                   d->links.end());

    // Records that point at it: owned ones are deleted, the others let go, unless they keep it
    // from being deleted: then they stay as they are and the save refuses the deletion.
    const EntityDescription &entity = *object->m_entity;
    for (const EntitySchema::Reference &ref : d->schema->referencesTo(entity.name())) {
        using Rule = RelationshipDescription::DeleteRule;
        Rule rule = Rule::Nullify;
        for (const RelationshipDescription &r : entity.relationships()) {
            if (r.isToMany() && r.destination == ref.entity->name() && r.inverse == ref.relationship->name)
                rule = r.deleteRule;
        }
        if (rule == Rule::Deny)
            continue;
        const bool cascade = rule == Rule::Cascade;
        bool ok = true;
        const auto referencing = d->runFetch(
            this, Private::referencingRequest(*object, *ref.entity, *ref.relationship), &ok);
        for (const DLPObjectPtr &o : referencing) {
            if (cascade)
                deleteObject(o, skipTrash);
            else
                o->setToOneObject(ref.relationship->name, nullptr);
        }
    }
    if (prior == DLPObject::State::Inserted || prior == DLPObject::State::Transient)
        object->m_context = nullptr;
}

// ---- Saving. ----

namespace {

QVariantMap snapshot(const DLPObject &o)
{
    QVariantMap record;
    const auto &attributes = o.entity().attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        const QVariant v = o.storedValue(attributes.at(i).name);
        if (v.isValid())
            record.insert(attributes.at(i).name, v);
    }
    if (!o.customValues().isEmpty())
        record.insert(QStringLiteral("customValues"), o.customValues());
    return record;
}

} // namespace

QVector<QVariant> DLPObjectContext::Private::valuesToWrite(DLPObject &o, const QDateTime &now, QString *problem)
{
    QVector<QVariant> values = o.m_values;
    values[0] = o.m_primaryKey;
    for (auto it = o.m_pendingTargets.constBegin(); it != o.m_pendingTargets.constEnd(); ++it) {
        const RelationshipDescription *r = o.m_entity->relationship(it.key());
        const DLPObjectPtr &target = it.value();
        const int index = o.m_entity->attributeIndex(r->foreignKey);
        if (target->isDeleted()) {
            values[index] = QVariant();
        } else if (!target->hasPrimaryKey()) {
            *problem = QStringLiteral("a %1 refers to a new %2 that was never inserted.")
                           .arg(o.entityName(), target->entityName());
        } else {
            values[index] = target->m_primaryKey;
        }
    }
    const int modified = o.m_entity->attributeIndex(QStringLiteral("modifyDate"));
    if (modified >= 0)
        values[modified] = now;
    return values;
}

void DLPObjectContext::Private::writeValuesInPlace(DLPObject &o, const QDateTime &now, QString *problem,
                                                   std::vector<ChangedSlot> &changed)
{
    auto set = [&](int index, QVariant value) {
        changed.push_back({&o, index, o.m_values.at(index)});
        o.m_values[index] = std::move(value);
    };
    set(0, o.m_primaryKey);
    for (auto it = o.m_pendingTargets.constBegin(); it != o.m_pendingTargets.constEnd(); ++it) {
        const RelationshipDescription *r = o.m_entity->relationship(it.key());
        const DLPObjectPtr &target = it.value();
        const int index = o.m_entity->attributeIndex(r->foreignKey);
        if (target->isDeleted()) {
            set(index, QVariant());
        } else if (!target->hasPrimaryKey()) {
            *problem = QStringLiteral("a %1 refers to a new %2 that was never inserted.")
                           .arg(o.entityName(), target->entityName());
        } else {
            set(index, target->m_primaryKey);
        }
    }
    const int modified = o.m_entity->attributeIndex(QStringLiteral("modifyDate"));
    if (modified >= 0)
        set(modified, now);
}

QList<int> DLPObjectContext::Private::changedColumns(const DLPObject &o)
{
    QList<int> columns;
    for (int i = 0; i < o.m_changed.size(); ++i) {
        if (o.m_changed.testBit(i))
            columns << i;
    }
    const int modified = o.m_entity->attributeIndex(QStringLiteral("modifyDate"));
    if (modified >= 0 && !columns.contains(modified))
        columns << modified;
    return columns;
}

void DLPObjectContext::Private::forgetDeletedElsewhere(const DLPObjectPtr &o)
{
    if (actionDepth > 0)
        actionGoneElsewhere.insert(o.get());
    const auto entityIt = registered.find(o->m_entity);
    if (entityIt != registered.end())
        entityIt->second.remove(o->m_primaryKey);
    updated.remove(o.get());
    deleted.remove(o.get());
    keepInTrash.remove(o.get());
    o->m_saveMerges.clear();
    o->m_state = DLPObject::State::Deleted;
    o->m_updated = false;
    o->m_context = nullptr;
}

bool DLPObjectContext::updateObjectAtomically(const DLPObjectPtr &object,
                                              const std::function<bool(DLPObject &)> &change,
                                              QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    dropReadSnapshot();
    auto fail = [&](const QString &message) {
        d->lastError = message;
        if (error)
            *error = message;
        HLOG(QStringLiteral("error: %1").arg(message));
        return false;
    };
    if (!object || object->m_context != this)
        return fail(QStringLiteral("The record does not belong to this object context."));
    if (object->m_state != DLPObject::State::Persistent || !object->hasPrimaryKey())
        return fail(QStringLiteral("Only a saved record can be changed on its own (the %1 is %2).")
                        .arg(object->entityName(),
                             object->isDeleted() ? QStringLiteral("deleted") : QStringLiteral("not saved yet")));
    if (object->m_updated)
        return fail(QStringLiteral("The %1 has unsaved changes: save or revert them first.").arg(object->entityName()));
    if (d->saving)
        return fail(QStringLiteral("The object context is saving."));

    const EntityDescription &entity = *object->m_entity;
    const qint64 key = object->m_primaryKey;
    SqlStore &store = *d->store;
    QString message;
    if (!store.beginTransaction(&message))
        return fail(QStringLiteral("Could not change the %1: %2").arg(entity.name(), message));
    SqlStore::Row row;
    bool found = false;
    if (!store.selectRowForUpdate(entity, key, &row, &found, &message)) {
        store.rollbackTransaction();
        return fail(QStringLiteral("Could not change the %1: %2").arg(entity.name(), message));
    }
    if (!found) {
        store.rollbackTransaction();
        d->forgetDeletedElsewhere(object);
        return fail(QStringLiteral("The %1 with key %2 is no longer in the database (it was deleted by "
                                   "another user).")
                        .arg(entity.name())
                        .arg(key));
    }
    // The record as stored now, which is what the change starts from.
    object->m_values = row.values;
    object->m_customValues = row.customValues;

    // Undoes whatever `change` did to the record: the database still holds `row`.
    auto restore = [&] {
        d->updated.remove(object.get());
        d->deleted.remove(object.get());
        d->keepInTrash.remove(object.get());
        object->m_state = DLPObject::State::Persistent;
        object->m_values = row.values;
        object->m_customValues = row.customValues;
        object->m_changed.fill(false);
        object->m_updated = false;
        object->m_customChanged = false;
        object->m_pendingTargets.clear();
    };
    auto abandon = [&](const QString &text) {
        store.rollbackTransaction();
        restore();
        return fail(QStringLiteral("Could not change the %1: %2").arg(entity.name(), text));
    };

    if (!change(*object)) {
        store.rollbackTransaction();
        restore();
        d->lastError.clear();
        if (error)
            error->clear();
        return false;
    }
    if (object->m_state != DLPObject::State::Persistent)
        return abandon(QStringLiteral("it cannot be deleted while it is being changed."));
    if (!object->m_updated) {
        store.rollbackTransaction();
        return true;
    }
    QString problem;
    const QVector<QVariant> values = Private::valuesToWrite(*object, now(), &problem);
    if (!problem.isEmpty())
        return abandon(problem);
    if (!store.updateRow(entity, key, Private::changedColumns(*object), values, object->m_customChanged,
                         object->m_customValues, &message))
        return abandon(message);
    if (!store.commitTransaction(&message)) {
        restore();
        return fail(QStringLiteral("Could not change the %1: %2").arg(entity.name(), message));
    }
    d->updated.remove(object.get());
    if (d->actionDepth > 0)
        d->actionUpdated.push_back({object, std::nullopt});
    object->m_values = values;
    object->m_changed.fill(false);
    object->m_updated = false;
    object->m_customChanged = false;
    object->m_pendingTargets.clear();
    d->optionsCache->invalidate();
    d->lastError.clear();
    return true;
}

std::optional<QVariant> DLPObjectContext::mergeAttributeNow(const DLPObjectPtr &object,
                                                            const QString &attribute,
                                                            const DLPObject::SaveMerge &merge,
                                                            QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    auto fail = [&](const QString &message) -> std::optional<QVariant> {
        d->lastError = message;
        if (error)
            *error = message;
        HLOG(QStringLiteral("error: %1").arg(message));
        return std::nullopt;
    };
    if (!object || object->m_context != this)
        return fail(QStringLiteral("The record does not belong to this object context."));
    const EntityDescription &entity = *object->m_entity;
    const int index = entity.attributeIndex(attribute);
    if (index <= 0 || !merge)
        return fail(
            QStringLiteral("The %1 has no attribute %2 to write.").arg(entity.name(), attribute));
    const AttributeType type = entity.attributes().at(index).type;
    auto canonical = [&](const QVariant &value, QVariant *result) {
        bool ok = true;
        *result = AttributeValue::coerce(value, type, &ok);
        return ok;
    };
    if (object->m_state == DLPObject::State::Inserted) {
        QVariant merged;
        if (!canonical(merge(object->m_values.at(index)), &merged))
            return fail(QStringLiteral("The %1's %2 cannot take that value.")
                            .arg(entity.name(), attribute));
        object->assignStoredValue(attribute, merged, true);
        return merged;
    }
    if (object->m_state != DLPObject::State::Persistent || !object->hasPrimaryKey())
        return fail(QStringLiteral("The %1 is deleted.").arg(entity.name()));
    if (d->saving)
        return fail(QStringLiteral("The object context is saving."));
    dropReadSnapshot();
    d->keepStateBeforeAction(*object);

    const qint64 key = object->m_primaryKey;
    SqlStore &store = *d->store;
    QString message;
    auto refused = [&](const QString &text) {
        return fail(
            QStringLiteral("Could not write the %1's %2: %3").arg(entity.name(), attribute, text));
    };
    if (!store.beginTransaction(&message))
        return refused(message);
    SqlStore::Row row;
    bool found = false;
    if (!store.selectRowForUpdate(entity, key, &row, &found, &message)) {
        store.rollbackTransaction();
        return refused(message);
    }
    if (!found) {
        store.rollbackTransaction();
        return fail(
            QStringLiteral("The %1 with key %2 is no longer in the database (it was deleted by "
                           "another user).")
                .arg(entity.name())
                .arg(key));
    }
    QVariant stored;
    if (!canonical(merge(row.values.value(index)), &stored)) {
        store.rollbackTransaction();
        return refused(QStringLiteral("the value does not fit."));
    }
    QVector<QVariant> values = row.values;
    values[index] = stored;
    if (!store.updateRow(entity, key, {index}, values, false, {}, &message)) {
        store.rollbackTransaction();
        return refused(message);
    }
    if (!store.commitTransaction(&message))
        return refused(message);

    // The record's own value: its unsaved change takes the merge too; otherwise it is the
    // value as stored now.
    const bool changedHere = object->m_changed.size() > index && object->m_changed.testBit(index);
    if (changedHere) {
        QVariant mine;
        if (canonical(merge(object->m_values.at(index)), &mine))
            object->m_values[index] = mine;
    } else {
        object->m_values[index] = stored;
    }
    if (d->actionDepth > 0)
        d->actionUpdated.push_back({object, std::nullopt});
    d->lastError.clear();
    return stored;
}

bool DLPObjectContext::saveChanges(QString *error)
{
    return saveSettingAside(d->heldElsewhere(), error);
}

bool DLPObjectContext::writePendingChanges(QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    dropReadSnapshot();
    auto fail = [&](const QString &message) {
        d->lastError = message;
        if (error)
            *error = message;
        HLOG(QStringLiteral("error: %1").arg(message));
        return false;
    };
    if (d->saving)
        return fail(QStringLiteral("The object context is already saving."));
    if (!hasChanges()) {
        d->lastError.clear();
        return true;
    }
    d->saving = true;
    struct Guard
    {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{d->saving};

    QString message;
    SqlStore &store = *d->store;
    if (!store.beginTransaction(&message))
        return fail(QStringLiteral("Could not save: %1").arg(message));

    // Inside an action, the pending records it writes are kept as they are first: a rollback
    // of the action puts them back so, unsaved changes and all.
    if (d->actionDepth > 0) {
        for (const DLPObjectPtr &o : d->inserted)
            d->keepStateBeforeAction(*o);
        for (const DLPObjectPtr &o : std::as_const(d->updated))
            d->keepStateBeforeAction(*o);
        for (const DLPObjectPtr &o : std::as_const(d->deleted))
            d->keepStateBeforeAction(*o);
    }

    // A record that others keep from being deleted stays while one of them points at it, as
    // the database holds them now (a change of this save that lets go of it counts).
    for (const DLPObjectPtr &o : std::as_const(d->deleted)) {
        for (const RelationshipDescription &r : o->m_entity->relationships()) {
            if (!r.isToMany() || r.deleteRule != RelationshipDescription::DeleteRule::Deny)
                continue;
            const EntityDescription *referring = d->schema->entity(r.destination);
            const RelationshipDescription *inverse = referring ? referring->relationship(r.inverse) : nullptr;
            if (!inverse)
                continue;
            bool ok = true;
            const QList<DLPObjectPtr> holders
                = d->runFetch(this, Private::referencingRequest(*o, *referring, *inverse), &ok);
            if (!ok || !holders.isEmpty()) {
                store.rollbackTransaction();
                const QString holder = holders.isEmpty()
                                           ? QString()
                                           : holders.constFirst()->valueForKey(QStringLiteral("name")).toString();
                return fail(ok ? QStringLiteral("Could not save: “%1” cannot be deleted: %2.")
                                     .arg(o->valueForKey(QStringLiteral("name")).toString(), r.denyReason.arg(holder))
                               : QStringLiteral("Could not save: whether “%1” may be deleted could not be read.")
                                     .arg(o->valueForKey(QStringLiteral("name")).toString()));
            }
        }
    }

    std::vector<DLPObject *> keyed;
    std::vector<Private::ChangedSlot> changedSlots;
    // A failed save leaves the new records as they were: no keys, their own values.
    auto takeBack = [&] {
        for (DLPObject *o : keyed)
            o->m_primaryKey = 0;
        for (auto it = changedSlots.rbegin(); it != changedSlots.rend(); ++it)
            it->object->m_values[it->index] = std::move(it->before);
        changedSlots.clear();
    };
    auto abort = [&](const QString &text) {
        store.rollbackTransaction();
        takeBack();
        return fail(QStringLiteral("Could not save: %1").arg(text));
    };

    // Rows are locked in one order (entity name, then key) by every connection, so that two
    // users saving at once wait for each other instead of deadlocking.
    auto inLockOrder = [](const QHash<DLPObject *, DLPObjectPtr> &objects) {
        std::vector<DLPObjectPtr> list(objects.cbegin(), objects.cend());
        std::sort(list.begin(), list.end(), [](const DLPObjectPtr &a, const DLPObjectPtr &b) {
            const int byName = QString::compare(a->entityName(), b->entityName());
            return byName != 0 ? byName < 0 : a->m_primaryKey < b->m_primaryKey;
        });
        return list;
    };

    // 1. Keys for the new records, per entity (in name order, like the locks).
    struct NewRecords
    {
        const EntityDescription *entity;
        std::vector<DLPObject *> records;
        QList<SqlStore::Row> rows; // what is written, and what the records hold once saved
    };
    std::vector<NewRecords> newByEntity;
    {
        QHash<const EntityDescription *, std::size_t> groupOf;
        for (const DLPObjectPtr &o : d->inserted) {
            auto it = groupOf.find(o->m_entity);
            if (it == groupOf.end()) {
                it = groupOf.insert(o->m_entity, newByEntity.size());
                newByEntity.push_back({o->m_entity, {}, {}});
            }
            newByEntity[*it].records.push_back(o.get());
        }
    }
    std::sort(newByEntity.begin(), newByEntity.end(), [](const NewRecords &a, const NewRecords &b) {
        return QString::compare(a.entity->name(), b.entity->name()) < 0;
    });
    for (const NewRecords &group : newByEntity) {
        const auto first = store.reserveKeys(group.entity->name(), qint64(group.records.size()), &message);
        if (!first)
            return abort(message);
        qint64 key = *first;
        for (DLPObject *o : group.records) {
            o->m_primaryKey = key++;
            keyed.push_back(o);
        }
    }

    const QDateTime now = this->now();
    auto valuesToWrite = [&](DLPObject &o, QString *problem) { return Private::valuesToWrite(o, now, problem); };

    // 2. Inserts, many rows to a statement.
    for (NewRecords &group : newByEntity) {
        group.rows.reserve(qsizetype(group.records.size()));
        for (DLPObject *o : group.records) {
            QString problem;
            Private::writeValuesInPlace(*o, now, &problem, changedSlots);
            if (!problem.isEmpty())
                return abort(problem);
            group.rows.append(SqlStore::Row{o->m_values, o->m_customValues});
        }
        if (!store.insertRows(*group.entity, group.rows, &message))
            return abort(message);
    }
    // 3. Updates of the changed columns. A value merged on save starts from the row as
    // stored now, locked until the commit.
    for (const DLPObjectPtr &o : inLockOrder(d->updated)) {
        if (!o->m_saveMerges.empty()) {
            SqlStore::Row stored;
            bool found = false;
            if (!store.selectRowForUpdate(*o->m_entity, o->m_primaryKey, &stored, &found, &message))
                return abort(message);
            if (!found)
                return abort(QStringLiteral("The %1 with key %2 is no longer in the database (it was deleted "
                                            "by another user).")
                                 .arg(o->entityName())
                                 .arg(o->m_primaryKey));
            QHash<int, QVariant> merged;
            for (const auto &[index, merge] : o->m_saveMerges) {
                auto it = merged.find(index);
                if (it == merged.end())
                    it = merged.insert(index, stored.values.value(index));
                *it = merge(*it);
            }
            for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
                changedSlots.push_back({o.get(), it.key(), o->m_values.at(it.key())});
                o->m_values[it.key()] = it.value();
            }
        }
        QString problem;
        const QVector<QVariant> values = valuesToWrite(*o, &problem);
        if (!problem.isEmpty())
            return abort(problem);
        if (!store.updateRow(*o->m_entity, o->m_primaryKey, Private::changedColumns(*o), values,
                             o->m_customChanged, o->m_customValues, &message))
            return abort(message);
    }
    // 4. Deletes, with their links, into the trash unless skipped.
    for (const DLPObjectPtr &o : inLockOrder(d->deleted)) {
        if (d->keepInTrash.contains(o.get())
            && !store.addToTrash(o->entityName(), o->m_primaryKey, now, snapshot(*o), &message))
            return abort(message);
        if (o->m_entity->isLinkable() || !o->m_entity->relationships().isEmpty()) {
            if (!store.deleteLinksOf(o->entityName(), o->m_primaryKey, &message))
                return abort(message);
        }
        if (!store.deleteRow(*o->m_entity, o->m_primaryKey, &message))
            return abort(message);
    }
    // 5. Links.
    for (const auto &change : d->links) {
        if (change.a->isDeleted() || change.b->isDeleted())
            continue;
        if (!change.a->hasPrimaryKey() || !change.b->hasPrimaryKey())
            return abort(QStringLiteral("a link names a record that was never inserted."));
        const bool done = change.add
                              ? store.insertLink(change.a->entityName(), change.a->m_primaryKey,
                                                 change.b->entityName(), change.b->m_primaryKey, &message)
                              : store.deleteLink(change.a->entityName(), change.a->m_primaryKey,
                                                 change.b->entityName(), change.b->m_primaryKey, &message);
        if (!done)
            return abort(message);
    }
    if (!store.commitTransaction(&message)) {
        takeBack();
        return fail(QStringLiteral("Could not save: %1").arg(message));
    }
    changedSlots.clear();
    for (const NewRecords &group : newByEntity) {
        for (const DLPObject *o : group.records)
            d->savedUntold.inserted << o->stringReferenceIdentifier();
    }
    for (const DLPObjectPtr &o : std::as_const(d->updated))
        d->savedUntold.updated << o->stringReferenceIdentifier();
    for (const DLPObjectPtr &o : std::as_const(d->deleted))
        d->savedUntold.deleted << o->stringReferenceIdentifier();

    // Saved: the records take their new state.
    auto settle = [&](DLPObject &o) {
        QString unused;
        o.m_values = valuesToWrite(o, &unused);
        o.m_pendingTargets.clear();
        o.m_saveMerges.clear();
        o.m_changed.fill(false);
        o.m_updated = false;
        o.m_customChanged = false;
        o.m_state = DLPObject::State::Persistent;
    };
    for (NewRecords &group : newByEntity) {
        auto &records = d->registered[group.entity];
        for (std::size_t i = 0; i < group.records.size(); ++i) {
            DLPObject &o = *group.records[i];
            // It holds the values written already.
            group.rows[qsizetype(i)].values = {};
            o.m_pendingTargets.clear();
            o.m_saveMerges.clear();
            o.m_changed.fill(false);
            o.m_updated = false;
            o.m_customChanged = false;
            o.m_state = DLPObject::State::Persistent;
            records.insert(o.m_primaryKey, &o);
        }
    }
    for (const DLPObjectPtr &o : std::as_const(d->updated))
        settle(*o);
    for (const DLPObjectPtr &o : std::as_const(d->deleted)) {
        const auto entityIt = d->registered.find(o->m_entity);
        if (entityIt != d->registered.end())
            entityIt->second.remove(o->m_primaryKey);
        o->m_context = nullptr;
    }
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    d->keepInTrash.clear();
    d->links.clear();
    d->optionsCache->invalidate();
    d->lastError.clear();
    // Observers may fetch and save again.
    d->saving = false;
    d->tellSaved(this);
    return true;
}

void DLPObjectContext::Private::tellSaved(DLPObjectContext *sender)
{
    if (actionDepth > 0)
        return;
    if (savedUntold.inserted.isEmpty() && savedUntold.updated.isEmpty()
        && savedUntold.deleted.isEmpty())
        return;
    const SavedRecords saved = std::exchange(savedUntold, SavedRecords());
    NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(ObjectsDidSaveNotification), sender,
        {{QString::fromLatin1(InsertedObjectsKey), saved.inserted},
         {QString::fromLatin1(UpdatedObjectsKey), saved.updated},
         {QString::fromLatin1(DeletedObjectsKey), saved.deleted}});
}

void DLPObjectContext::revertChanges()
{
    dropReadSnapshot();
    d->held.clear();
    for (const DLPObjectPtr &o : d->inserted) {
        o->m_state = DLPObject::State::Transient;
        o->m_context = nullptr;
    }
    d->inserted.clear();
    QList<DLPObjectPtr> reread;
    for (const DLPObjectPtr &o : std::as_const(d->updated))
        reread << o;
    for (const DLPObjectPtr &o : std::as_const(d->deleted))
        reread << o;
    d->updated.clear();
    d->deleted.clear();
    d->keepInTrash.clear();
    d->links.clear();
    for (const DLPObjectPtr &o : reread)
        d->reread(o);
    d->optionsCache->invalidate();
}

void DLPObjectContext::revertChanges(const QList<DLPObjectPtr> &records)
{
    dropReadSnapshot();
    QSet<const DLPObject *> reverting;
    for (const DLPObjectPtr &o : records) {
        if (o && o->m_context == this)
            reverting.insert(o.get());
    }
    if (reverting.isEmpty())
        return;
    for (const DLPObjectPtr &o : records)
        d->held.remove(o.get());
    d->addPendingOwnedBy(reverting);
    std::vector<DLPObjectPtr> pending(d->inserted.begin(), d->inserted.end());
    pending.insert(pending.end(), d->updated.cbegin(), d->updated.cend());
    pending.insert(pending.end(), d->deleted.cbegin(), d->deleted.cend());
    std::vector<DLPObjectPtr> inserts;
    QList<DLPObjectPtr> reread;
    for (const DLPObjectPtr &o : pending) {
        if (!reverting.contains(o.get()))
            continue;
        if (o->m_state == DLPObject::State::Inserted) {
            inserts.push_back(o);
        } else {
            d->updated.remove(o.get());
            d->deleted.remove(o.get());
            d->keepInTrash.remove(o.get());
            reread << o;
        }
    }
    d->dropInserted(inserts);
    d->links.erase(std::remove_if(d->links.begin(), d->links.end(),
                                  [&](const Private::LinkChange &l) {
                                      return reverting.contains(l.a.get()) || reverting.contains(l.b.get());
                                  }),
                   d->links.end());
    for (const DLPObjectPtr &o : std::as_const(reread))
        d->reread(o);
    d->optionsCache->invalidate();
}

void DLPObjectContext::Private::addPendingOwnedBy(QSet<const DLPObject *> &records) const
{
    // Whether a to-one of the record names an owner in the set (an owner whose deletion
    // cascades to it): a document's lines, a record's connector maps.
    auto ownedByOneOf = [&](const DLPObject &o) {
        for (const RelationshipDescription &r : o.m_entity->relationships()) {
            if (!r.isToOne())
                continue;
            const EntityDescription *owner = schema->entity(r.destination);
            if (!owner)
                continue;
            const bool cascades = std::any_of(
                owner->relationships().cbegin(), owner->relationships().cend(),
                [&](const RelationshipDescription &inverse) {
                    return inverse.isToMany() && inverse.inverse == r.name
                        && inverse.destination == o.entityName()
                        && inverse.deleteRule == RelationshipDescription::DeleteRule::Cascade;
                });
            if (!cascades)
                continue;
            if (const DLPObjectPtr target = o.m_pendingTargets.value(r.name)) {
                if (records.contains(target.get()))
                    return true;
                continue;
            }
            const QVariant key = o.m_values.value(o.m_entity->attributeIndex(r.foreignKey));
            const auto registry = registered.find(owner);
            if (!key.isValid() || registry == registered.end())
                continue;
            if (const DLPObject *found = registry->second.find(key.toLongLong()); found && records.contains(found))
                return true;
        }
        return false;
    };
    std::vector<DLPObjectPtr> pending(inserted.begin(), inserted.end());
    pending.insert(pending.end(), updated.cbegin(), updated.cend());
    pending.insert(pending.end(), deleted.cbegin(), deleted.cend());
    for (bool grew = true; grew;) {
        grew = false;
        for (const DLPObjectPtr &o : pending) {
            if (!records.contains(o.get()) && ownedByOneOf(*o)) {
                records.insert(o.get());
                grew = true;
            }
        }
    }
}

bool DLPObjectContext::saveChanges(const QList<DLPObjectPtr> &records, QString *error)
{
    // Nothing held: every pending change is this save's to write.
    if (d->held.isEmpty())
        return writePendingChanges(error);
    QSet<const DLPObject *> saving;
    for (const DLPObjectPtr &o : records) {
        if (o && o->m_context == this)
            saving.insert(o.get());
    }
    d->addPendingOwnedBy(saving);
    QSet<const DLPObject *> aside = d->heldElsewhere();
    for (const DLPObject *o : std::as_const(saving))
        aside.remove(o);
    const bool saved = saveSettingAside(aside, error);
    if (saved) {
        for (const DLPObjectPtr &o : records)
            d->held.remove(o.get());
    }
    return saved;
}

void DLPObjectContext::holdUnsavedChanges(const QList<DLPObjectPtr> &records)
{
    for (const DLPObjectPtr &o : records) {
        if (o && o->m_context == this)
            d->held.insert(o.get(), o);
    }
}

QSet<const DLPObject *> DLPObjectContext::Private::heldElsewhere() const
{
    QSet<const DLPObject *> records;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        records.insert(it.key());
    if (!records.isEmpty())
        addPendingOwnedBy(records);
    return records;
}

bool DLPObjectContext::saveSettingAside(const QSet<const DLPObject *> &aside, QString *error)
{
    if (aside.isEmpty())
        return writePendingChanges(error);
    QSet<const DLPObject *> saving;
    for (const DLPObjectPtr &o : d->inserted)
        saving.insert(o.get());
    for (auto it = d->updated.cbegin(); it != d->updated.cend(); ++it)
        saving.insert(it.key());
    for (auto it = d->deleted.cbegin(); it != d->deleted.cend(); ++it)
        saving.insert(it.key());
    for (const DLPObject *o : aside)
        saving.remove(o);
    // Every other pending change is set aside for the save and put back after it, so that
    // another window's unsaved edits are neither written by it nor make it fail.
    std::vector<DLPObjectPtr> otherInserts;
    QHash<DLPObject *, DLPObjectPtr> otherUpdates;
    QHash<DLPObject *, DLPObjectPtr> otherDeletes;
    std::vector<Private::LinkChange> otherLinks;
    std::vector<DLPObjectPtr> ownInserts;
    for (const DLPObjectPtr &o : d->inserted)
        (saving.contains(o.get()) ? ownInserts : otherInserts).push_back(o);
    d->inserted = std::move(ownInserts);
    for (auto it = d->updated.begin(); it != d->updated.end();) {
        if (saving.contains(it.key())) {
            ++it;
        } else {
            otherUpdates.insert(it.key(), it.value());
            it = d->updated.erase(it);
        }
    }
    for (auto it = d->deleted.begin(); it != d->deleted.end();) {
        if (saving.contains(it.key())) {
            ++it;
        } else {
            otherDeletes.insert(it.key(), it.value());
            it = d->deleted.erase(it);
        }
    }
    std::vector<Private::LinkChange> ownLinks;
    for (Private::LinkChange &l : d->links) {
        const bool own = !aside.contains(l.a.get()) && !aside.contains(l.b.get());
        (own ? ownLinks : otherLinks).push_back(std::move(l));
    }
    d->links = std::move(ownLinks);
    // Which of them are to be kept in the trash: a save clears its list.
    QList<DLPObject *> otherTrash;
    for (auto it = otherDeletes.cbegin(); it != otherDeletes.cend(); ++it) {
        if (d->keepInTrash.contains(it.key()))
            otherTrash << it.key();
    }
    const bool saved = writePendingChanges(error);
    for (DLPObject *o : std::as_const(otherTrash))
        d->keepInTrash.insert(o);
    // Back in the order they were made; what this save left pending (it failed) stays too.
    d->inserted.insert(d->inserted.end(), otherInserts.begin(), otherInserts.end());
    for (auto it = otherUpdates.cbegin(); it != otherUpdates.cend(); ++it)
        d->updated.insert(it.key(), it.value());
    for (auto it = otherDeletes.cbegin(); it != otherDeletes.cend(); ++it)
        d->deleted.insert(it.key(), it.value());
    d->links.insert(d->links.end(), std::make_move_iterator(otherLinks.begin()),
                    std::make_move_iterator(otherLinks.end()));
    return saved;
}

void DLPObjectContext::Private::reread(const DLPObjectPtr &o)
{
    o->m_state = DLPObject::State::Persistent;
    o->m_saveMerges.clear();
    o->m_updated = false;
    o->m_customChanged = false;
    o->m_pendingTargets.clear();
    o->m_changed.fill(false);
    const EntityDescription &entity = *o->m_entity;
    QList<SqlStore::Row> rows;
    QString error;
    const QString from = QStringLiteral("FROM %1 %2 WHERE %2.%3 = ?")
                             .arg(SqlStore::quote(entity.name()), SqlStore::quote(RootAlias),
                                  SqlStore::quote(entity.primaryKey()));
    if (store->selectRows(entity, RootAlias, from, {o->m_primaryKey}, &rows, &error) && !rows.isEmpty()) {
        o->m_values = rows.first().values;
        o->m_customValues = rows.first().customValues;
    } else if (error.isEmpty()) {
        // Deleted through another connection meanwhile: it leaves the context.
        forgetDeletedElsewhere(o);
    }
}

bool DLPObjectContext::lockObject(const DLPObjectPtr &object, QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    auto fail = [&](const QString &message) {
        d->lastError = message;
        if (error)
            *error = message;
        return false;
    };
    if (d->actionDepth == 0)
        return fail(QStringLiteral("A record can only be locked inside an action."));
    if (!object || object->m_context != this || !object->hasPrimaryKey()
        || object->m_state == DLPObject::State::Inserted)
        return fail(QStringLiteral("Only a saved record of this object context can be locked."));
    dropReadSnapshot();
    SqlStore::Row row;
    bool found = false;
    QString message;
    if (!d->store->selectRowForUpdate(*object->m_entity, object->m_primaryKey, &row, &found, &message))
        return fail(message);
    if (!found) {
        if (!object->m_updated)
            d->forgetDeletedElsewhere(object);
        return fail(QStringLiteral("The %1 with key %2 is no longer in the database (it was deleted by "
                                   "another user).")
                        .arg(object->entityName())
                        .arg(object->m_primaryKey));
    }
    if (object->m_state == DLPObject::State::Persistent && !object->m_updated) {
        object->m_values = row.values;
        object->m_customValues = row.customValues;
    }
    return true;
}

bool DLPObjectContext::lockName(const QString &name, QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    auto fail = [&](const QString &message) {
        d->lastError = message;
        if (error)
            *error = message;
        return false;
    };
    if (d->actionDepth == 0)
        return fail(QStringLiteral("A lock can only be taken inside an action."));
    if (name.isEmpty())
        return fail(QStringLiteral("A lock needs a name."));
    dropReadSnapshot();
    QString message;
    if (!d->store->lockName(name, &message))
        return fail(message);
    return true;
}

bool DLPObjectContext::isInAction() const
{
    return d->actionDepth > 0;
}

bool DLPObjectContext::performAsOneTransaction(const std::function<bool(QString *)> &work, QString *error)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(*d->store);
    dropReadSnapshot();
    auto fail = [&](const QString &message) {
        d->lastError = message;
        if (error)
            *error = message;
        if (!message.isEmpty())
            HLOG(QStringLiteral("error: %1").arg(message));
        return false;
    };
    if (d->saving)
        return fail(QStringLiteral("The object context is saving."));
    SqlStore &store = *d->store;
    QString message;
    if (!store.beginTransaction(&message))
        return fail(QStringLiteral("Could not start: %1").arg(message));
    const bool outermost = d->actionDepth == 0;
    const std::size_t insertedBefore = d->actionInserted.size();
    const std::size_t updatedBefore = d->actionUpdated.size();
    const auto savedBefore = d->savedUntold.sizes();
    auto endAction = [&] {
        --d->actionDepth;
        Private::RunningAction ended = std::move(d->actions.back());
        d->actions.pop_back();
        return ended;
    };
    d->actions.push_back({d->insertSerial, d->links, {}});
    ++d->actionDepth;
    bool done = false;
    try {
        done = work(&message);
    } catch (...) {
        endAction();
        store.rollbackTransaction();
        d->savedUntold.truncate(savedBefore);
        throw;
    }
    const Private::RunningAction action = endAction();
    if (done && store.commitTransaction(&message)) {
        if (outermost) {
            d->actionInserted.clear();
            d->actionUpdated.clear();
            d->actionGoneElsewhere.clear();
        }
        d->lastError.clear();
        d->tellSaved(this);
        return true;
    }
    d->savedUntold.truncate(savedBefore);
    if (done)
        message = QStringLiteral("Could not save: %1").arg(message);
    else
        store.rollbackTransaction();
    // What this action wrote is gone from the store, and only what it did goes from memory:
    // the records it changed are as they were before it (unsaved changes of other windows
    // pending again), records written on their own read again as stored, its links go and
    // the records it inserted leave the context.
    dropReadSnapshot();
    for (std::size_t i = d->actionUpdated.size(); i-- > updatedBefore;) {
        const Private::ActionWrite &write = d->actionUpdated[i];
        if (d->actionGoneElsewhere.contains(write.object.get()))
            continue;
        if (write.before)
            d->restorePending(write.object, *write.before);
        else if (write.object->m_context == this && !write.object->m_updated)
            d->reread(write.object);
    }
    d->links = action.links;
    d->dropInserted(std::vector<DLPObjectPtr>(d->actionInserted.begin() + qsizetype(insertedBefore),
                                              d->actionInserted.end()));
    d->actionInserted.resize(insertedBefore);
    d->actionUpdated.resize(updatedBefore);
    if (outermost)
        d->actionGoneElsewhere.clear();
    d->optionsCache->invalidate();
    return fail(message);
}

DLPObjectContext::Private::PendingState DLPObjectContext::Private::pendingState(const DLPObject &o) const
{
    return {o.m_state,         o.m_primaryKey, o.m_updated,        o.m_customChanged,
            keepInTrash.contains(const_cast<DLPObject *>(&o)),
            o.m_values,        o.m_changed,    o.m_customValues,   o.m_pendingTargets,
            o.m_saveMerges};
}

void DLPObjectContext::Private::keepStateBeforeAction(DLPObject &o)
{
    if (actionDepth == 0 || o.m_context != self || o.m_state == DLPObject::State::Transient)
        return;
    RunningAction &action = actions.back();
    // One inserted during the action leaves the context when it rolls back.
    if (o.m_state == DLPObject::State::Inserted && o.m_insertSerial > action.insertSerial)
        return;
    if (action.kept.contains(&o))
        return;
    action.kept.insert(&o);
    actionUpdated.push_back({o.shared_from_this(), pendingState(o)});
}

void DLPObjectContext::Private::restorePending(const DLPObjectPtr &o, const PendingState &before)
{
    DLPObject &record = *o;
    const auto registry = registered.find(record.m_entity);
    // A key the failed save gave a new record goes with it.
    if (record.m_primaryKey > 0 && record.m_primaryKey != before.primaryKey && registry != registered.end())
        registry->second.remove(record.m_primaryKey, &record);
    updated.remove(&record);
    deleted.remove(&record);
    keepInTrash.remove(&record);
    record.m_context = self;
    record.m_state = before.state;
    record.m_primaryKey = before.primaryKey;
    record.m_updated = before.updated;
    record.m_customChanged = before.customChanged;
    record.m_values = before.values;
    record.m_changed = before.changed;
    record.m_customValues = before.customValues;
    record.m_pendingTargets = before.pendingTargets;
    record.m_saveMerges = before.saveMerges;
    if (before.primaryKey > 0)
        registered[record.m_entity].insert(before.primaryKey, &record);
    // Unchanged before: what is stored now, which may be newer than the copy the action began with.
    if (before.state == DLPObject::State::Persistent && !before.updated) {
        reread(o);
        return;
    }
    switch (before.state) {
    case DLPObject::State::Inserted:
        if (std::find(inserted.begin(), inserted.end(), o) == inserted.end()) {
            // In the order the records were inserted, as a save takes them.
            const auto at = std::upper_bound(inserted.begin(), inserted.end(), o,
                                             [](const DLPObjectPtr &a, const DLPObjectPtr &b) {
                                                 return a->m_insertSerial < b->m_insertSerial;
                                             });
            inserted.insert(at, o);
        }
        break;
    case DLPObject::State::Deleted:
        deleted.insert(&record, o);
        if (before.keepInTrash)
            keepInTrash.insert(&record);
        break;
    case DLPObject::State::Persistent:
        if (before.updated)
            updated.insert(&record, o);
        break;
    case DLPObject::State::Transient:
        break;
    }
}

void DLPObjectContext::Private::dropInserted(const std::vector<DLPObjectPtr> &records)
{
    if (records.empty())
        return;
    QSet<const DLPObject *> leaving;
    for (const DLPObjectPtr &o : records) {
        if (o->m_context != self)
            continue;
        leaving.insert(o.get());
        if (o->m_primaryKey > 0) {
            const auto registry = registered.find(o->m_entity);
            if (registry != registered.end())
                registry->second.remove(o->m_primaryKey, o.get());
        }
        updated.remove(o.get());
        deleted.remove(o.get());
        keepInTrash.remove(o.get());
        o->m_primaryKey = 0;
        o->m_state = DLPObject::State::Transient;
        o->m_updated = false;
        o->m_saveMerges.clear();
        o->m_context = nullptr;
    }
    inserted.erase(std::remove_if(inserted.begin(), inserted.end(),
                                  [&](const DLPObjectPtr &o) { return leaving.contains(o.get()); }),
                   inserted.end());
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&](const LinkChange &l) {
                                   return leaving.contains(l.a.get()) || leaving.contains(l.b.get());
                               }),
                links.end());
}

// ---- User, defaults, options, child contexts. ----

std::shared_ptr<GWUser> DLPObjectContext::user() const
{
    return d->user;
}

void DLPObjectContext::setUser(const std::shared_ptr<GWUser> &user)
{
    if (user && user->objectContext() != this)
        return;
    d->user = user;
}

MCUserDefaults &DLPObjectContext::userDefaults()
{
    return *d->userDefaults;
}

DLPOptionsCache &DLPObjectContext::optionsCache()
{
    return *d->optionsCache;
}

std::unique_ptr<DLPObjectContext> DLPObjectContext::createChildContext(QString *error) const
{
    auto child = childOpener()(error);
    if (child)
        child->d->parent = const_cast<DLPObjectContext *>(this);
    return child;
}

DLPObjectContext::ChildOpener DLPObjectContext::childOpener() const
{
    const SqlStore::Address address = d->store->address();
    const EntitySchema *schema = d->schema;
    const QVariant userKey = d->user && d->user->hasPrimaryKey() ? d->user->primaryKey() : QVariant();
    return [address, schema, userKey](QString *error) -> std::unique_ptr<DLPObjectContext> {
        QString message;
        auto store = SqlStore::openAnother(address, &message);
        auto child = Private::over(std::move(store), schema, message, error);
        if (child && userKey.isValid())
            child->setUser(std::dynamic_pointer_cast<GWUser>(
                child->objectForEntityNamed(QStringLiteral("User"), userKey)));
        return child;
    };
}

DLPObjectContext *DLPObjectContext::parentContext() const
{
    return d->parent;
}

bool DLPObjectContext::subObjectContextSaveChanges(QString *error)
{
    return saveChanges(error);
}
