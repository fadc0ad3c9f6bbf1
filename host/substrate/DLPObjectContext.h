#pragma once

#include "DLPObject.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPOptionsCache;
class EntitySchema;
class GWUser;
class MCUserDefaults;
class SortDescriptor;
class SqlStore;
struct RelationshipDescription;

// The host's object context over one database: creates, fetches, links and deletes
// records, keeps one object per stored record, and writes every pending change in one
// transaction on saveChanges(). Fetches see the context's own unsaved changes: a pending
// insert that matches is returned (after the stored records), a pending update is judged
// by its current values, a pending delete is left out.
//
// Store URLs: "sqlite::memory:" (a private in-memory database), "sqlite:<path>" or a
// plain file path (an SQLite file, created when missing), "postgresql://user:pw@host:port/db".
// A context and its records belong to the thread that opened it.
class DLPObjectContext
{
public:
    // Posted on the default notification centre, with the context as sender, once what a
    // save wrote is committed: after saveChanges(), or inside performAsOneTransaction when the
    // outermost action commits (an action that fails tells nothing of its saves). The user
    // info lists the saved records' reference identifiers ("Project-12") under the keys below,
    // so that what shows records (lists, detail tabs) can drop those deleted.
    static constexpr const char *ObjectsDidSaveNotification
        = "DLPObjectContextObjectsDidSaveNotification";
    static constexpr const char *InsertedObjectsKey = "inserted";
    static constexpr const char *UpdatedObjectsKey = "updated";
    static constexpr const char *DeletedObjectsKey = "deleted";

    // nullptr and *error set when the store cannot be opened (or is of a newer version).
    static std::unique_ptr<DLPObjectContext> open(const QString &storeUrl, QString *error = nullptr);
    ~DLPObjectContext();
    DLPObjectContext(const DLPObjectContext &) = delete;
    DLPObjectContext &operator=(const DLPObjectContext &) = delete;

    const EntitySchema &schema() const;
    QString storeUrl() const;

    // Creating. A new record has no primary key until it is saved. Without `insert` it is
    // attached to the context but not saved until insertObject(). nullptr for an unknown
    // entity.
    DLPObjectPtr createObjectForEntityNamed(const QString &name, bool insert = true,
                                            bool setupInitialValues = true);
    template<class T>
    std::shared_ptr<T> create(const QString &name, bool insert = true, bool setupInitialValues = true)
    {
        return std::dynamic_pointer_cast<T>(createObjectForEntityNamed(name, insert, setupInitialValues));
    }
    void insertObject(const DLPObjectPtr &object);

    // Fetching. Unsorted fetches return stored records by ascending primary key, then
    // matching unsaved inserts in the order they were inserted. A qualifier that does not
    // parse gives an empty list (and lastError()).
    QList<DLPObjectPtr> objectsForEntityNamed(const QString &name);
    // Under a read snapshot: the records of the entity with these keys that the snapshot
    // does not know yet are read, a thousand to a statement, and objectForEntityNamed answers
    // them (and the keys without a record) from memory until the snapshot goes: for a list
    // whose rows each name a record by its key. Does nothing without a snapshot.
    void prefetchObjectsForEntityNamed(const QString &name, const QList<qint64> &keys);
    QList<DLPObjectPtr> objectsForEntityNamed(const QString &name, const QString &qualifier,
                                              const QVariantMap &bindings = {});
    // The first `limit` records that match (an empty qualifier: all), in the descriptors'
    // order and then by primary key: for a long list whose first part is wanted before the
    // rest. Records changed here are judged with the stored ones, so the answer is what the
    // whole fetch sorted and cut would give.
    QList<DLPObjectPtr> objectsForEntityNamed(const QString &name, const QString &qualifier,
                                              const QVariantMap &bindings,
                                              const QList<SortDescriptor> &sortDescriptors, qsizetype limit);
    template<class T>
    QList<std::shared_ptr<T>> objects(const QString &name, const QString &qualifier = QString(),
                                      const QVariantMap &bindings = {})
    {
        QList<std::shared_ptr<T>> list;
        const auto all = qualifier.isEmpty() ? objectsForEntityNamed(name)
                                             : objectsForEntityNamed(name, qualifier, bindings);
        for (const DLPObjectPtr &o : all) {
            if (auto t = std::dynamic_pointer_cast<T>(o))
                list.append(t);
        }
        return list;
    }
    // The primary key and the values of `attributes` of every stored record of the entity, by
    // ascending key, read in one statement without making records: for a list that orders a
    // whole table by a rule SQL does not have (a locale's collation) and then fetches its
    // records a step at a time. nullopt (and lastError()) for an unknown entity or attribute
    // or a failed read, and when records of the entity have unsaved changes here, which the
    // stored rows would not show: fetch the records then.
    struct StoredValues
    {
        qint64 primaryKey = 0;
        QVariantList values;
    };
    std::optional<QList<StoredValues>> storedValuesForEntityNamed(const QString &name,
                                                                  const QStringList &attributes);
    // The same for the stored records that match the qualifier: the keys of a narrowed read
    // without the rest of their rows. nullopt (the caller fetches the records) also when the
    // qualifier does not parse or SQL alone cannot judge it, and when the entity or one its
    // paths pass through has unsaved changes here.
    std::optional<QList<StoredValues>> storedValuesForEntityNamed(const QString &name,
                                                                  const QStringList &attributes,
                                                                  const QString &qualifier,
                                                                  const QVariantMap &bindings);
    // -1 when the qualifier does not parse.
    qint64 resultCountForEntityNamed(const QString &name, const QString &qualifier = QString(),
                                     const QVariantMap &bindings = {});
    // The record of that entity and key; nullptr when there is none (or it is deleted here).
    // Under a read snapshot a key asked before is answered from memory.
    DLPObjectPtr objectForEntityNamed(const QString &name, const QVariant &primaryKey);
    // "<Entity>-<key>", e.g. "Category-12".
    DLPObjectPtr objectForStringReferenceIdentifier(const QString &reference);

    // The saved lists ("SourceList") made for records of the entity.
    QList<DLPObjectPtr> sourceListsForEntityNamed(const QString &name);

    // Deleting: the record and the records it owns (its line items, connector maps,
    // addresses...) go at the next save; records that point at it are cleared. Unless
    // `skipTrash`, a copy of each deleted record is kept in the trash.
    void deleteObject(const DLPObjectPtr &object, bool skipTrash = false);

    // Links between linkable records (people, organisations, opportunities, projects,
    // tasks, appointments, notes, e-mails, files, groups) and between a record and its
    // keywords or a team and its users. false for a pair that cannot be linked.
    bool linkObject(const DLPObjectPtr &object, const DLPObjectPtr &toObject);
    bool unlinkObject(const DLPObjectPtr &object, const DLPObjectPtr &fromObject);

    // Writes every pending insert, update, delete and link in one transaction and assigns
    // primary keys. On failure the database is as it was, the changes stay pending and
    // the error text is returned (and kept in lastError()).
    [[nodiscard]] bool saveChanges(QString *error = nullptr);
    // A window that keeps its edits after a refused save holds them: no save but one of these
    // records (saveChanges(records)) writes them or fails on them, so they neither ride in
    // another window's save nor stop it. Saving or reverting them lets go of them.
    void holdUnsavedChanges(const QList<DLPObjectPtr> &records);
    // Every pending change but those other windows hold, with these records' own (and those
    // of the pending records they own: a document's lines, a record's connector maps) even
    // when held.
    [[nodiscard]] bool saveChanges(const QList<DLPObjectPtr> &records, QString *error = nullptr);
    bool hasChanges() const;
    // Read-modify-write of one saved record in a transaction of its own, for records that
    // several users change at once (a counter, a configuration row): the record is read
    // afresh under a lock (a row lock on PostgreSQL, the write lock on SQLite), `change`
    // edits it, and the edited values are written and committed before another connection
    // may read the record this way. Only this record's changes are written (changes `change`
    // makes to other records stay pending). The record must have no unsaved changes.
    // Returns false and leaves the record as stored when `change` returns false (no error
    // then), and with an error when the database refuses or the record is gone (deleted by
    // another user: it then leaves this context, as revertChanges() would have it).
    [[nodiscard]] bool updateObjectAtomically(const DLPObjectPtr &object, const std::function<bool(DLPObject &)> &change,
                                QString *error = nullptr);
    // Writes one attribute of a saved record at once, in a transaction of its own (or the
    // action's, inside performAsOneTransaction), as `merge` makes it from the value stored
    // now, read under the row's lock: nothing else of the record or of the context is
    // written, and their unsaved changes stay pending. The record's own value takes the same
    // merge (over its unsaved value when it has one); merges given for its next save still
    // apply then. A record not saved yet takes the merge in memory only, for its insert to
    // write. Returns the value as stored now (a record not saved yet: its own); nullopt with
    // the error when the database refuses or another user deleted the record.
    [[nodiscard]] std::optional<QVariant> mergeAttributeNow(const DLPObjectPtr &object, const QString &attribute,
                                              const DLPObject::SaveMerge &merge,
                                              QString *error = nullptr);
    // One user action that writes in several steps (saves, updateObjectAtomically, user
    // defaults) commits once: the steps `work` takes join one transaction, committed when
    // `work` answers true; when it answers false (with an error text or none) or the commit
    // fails, nothing of it is stored and only what it did goes from memory: the records it
    // inserted leave the context (saved or not), the records it changed or deleted, saved or
    // not, are again as they were before it (with the unsaved changes they had then, such as
    // what the user typed in another window; one that had none reads as stored), its links
    // go, and records written on their own read again as stored. Locks the steps take are
    // held until the end. Actions nest: an inner one commits with the outer one, and one
    // that fails takes back only its own part.
    [[nodiscard]] bool performAsOneTransaction(const std::function<bool(QString *error)> &work, QString *error = nullptr);
    // Whether an action of performAsOneTransaction is running: its locks are held, so a read
    // on another connection of the same database may wait for them.
    bool isInAction() const;
    // Inside performAsOneTransaction: locks the saved record's row until the action ends
    // (other users' locks and saves of it wait) and reads it afresh unless it has unsaved
    // changes, so what is worked out from it next is current. false with an error when it
    // is not saved or another user deleted it, or outside an action.
    [[nodiscard]] bool lockObject(const DLPObjectPtr &object, QString *error = nullptr);
    // Inside performAsOneTransaction: takes the lock of that name until the action ends, so
    // that users finding or making one record at once (no row to lock yet) take turns; what
    // is fetched after it includes what the one before committed.
    [[nodiscard]] bool lockName(const QString &name, QString *error = nullptr);
    // Drops every pending change: inserted records leave the context, updated ones are
    // read again, deleted ones come back.
    void revertChanges();
    // The same for these records and the pending records they own (a document's lines, a
    // record's connector maps) only: what other windows hold unsaved stays pending. For a
    // refused save, which undoes only its own action's changes.
    void revertChanges(const QList<DLPObjectPtr> &records);
    QString lastError() const;

    // The signed-in user.
    std::shared_ptr<GWUser> user() const;
    void setUser(const std::shared_ptr<GWUser> &user);

    // Database-stored user defaults, shared by every user of the database.
    MCUserDefaults &userDefaults();
    // Cached lists ("activeUsers", "activeTaskCategories"...), dropped at every save.
    DLPOptionsCache &optionsCache();

    // A context over its own connection to the same database, for background work: make
    // it in the thread that uses it. Its saves go to the database; this context sees them
    // at its next fetch.
    std::unique_ptr<DLPObjectContext> createChildContext(QString *error = nullptr) const;
    // The same for a job that runs later on another thread: take the opener here, on this
    // context's thread, and call it on the worker. It holds plain values only (where the
    // database is, the signed-in user's key), so the job stays safe when this context is
    // closed before it runs; its context has no parent context.
    using ChildOpener = std::function<std::unique_ptr<DLPObjectContext>(QString *error)>;
    ChildOpener childOpener() const;
    DLPObjectContext *parentContext() const;
    [[nodiscard]] bool subObjectContextSaveChanges(QString *error = nullptr);

    // The time stamped on new and saved records (the process clock, Clock::current()).
    QDateTime now() const;

    // For the store's own users (user defaults, tests).
    SqlStore &store() const;

    // While one is held, a to-many relationship, a to-one record or a fetch by qualifier
    // asked for again answers from memory what the first asking found, until any record of this context changes,
    // is inserted or deleted, or the context saves or reverts: for a batch of reads (a
    // report over hundreds of lines) that would ask the database the same question again
    // and again. Holds nest; the memory goes with the outermost.
    class ReadSnapshot
    {
    public:
        explicit ReadSnapshot(DLPObjectContext &context);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot &) = delete;
        ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    private:
        DLPObjectContext &m_context;
    };
    // Goes up each time what a read snapshot remembers is let go: at every change, insert or
    // delete of a record here, every save, revert or lock, and when the outermost snapshot
    // ends. Two readings made while it stayed the same read the same state of the records,
    // so a figure worked out in the first still holds in the second.
    quint64 readGeneration() const;
    // Under a read snapshot: lets go of the records it read that these records own (their
    // to-many relationships that cascade on delete: a document's lines, a line's data rows),
    // and of what it remembers of those relationships. For a walk over thousands of
    // documents that is done with each (a report's paid invoices), so that its memory stays
    // that of a batch. Asked again, they are read again; the read generation stays, so the
    // caller promises to rely on no figure worked out from them.
    void forgetOwnedRecordsRead(const QList<DLPObjectPtr> &records);

private:
    friend class DLPObject;
    struct Private;
    explicit DLPObjectContext(std::unique_ptr<Private> d);

    void recordWillChange(DLPObject &object);
    // Writes every pending change in one transaction (saveChanges without what windows hold).
    [[nodiscard]] bool writePendingChanges(QString *error);
    // Writes the pending changes but these records', which stay pending as they are.
    [[nodiscard]] bool saveSettingAside(const QSet<const DLPObject *> &aside, QString *error);
    // Inside performAsOneTransaction: keeps the record as it is before the action first
    // changes it, for a rollback to put back.
    void keepStateBeforeAction(DLPObject &object);
    void dropReadSnapshot();
    void recordDestroyed(DLPObject &object);
    DLPObjectPtr resolveToOne(const DLPObject &object, const RelationshipDescription &r);
    QList<DLPObjectPtr> fetchToMany(const DLPObject &object, const RelationshipDescription &r);
    QList<DLPObjectPtr> fetchLinked(const DLPObject &object, const RelationshipDescription &r);
    // fetchLinked for a batch of the object's neighbours at once, under a read snapshot;
    // false when there is no batch to read or the store failed (then read it alone).
    bool fetchLinkedBatch(const DLPObject &object, const RelationshipDescription &r);
    // The pending links and unlinks of `object` with records of `destination`, over `result`.
    void applyPendingLinks(const DLPObject &object, const EntityDescription *destination,
                           QList<DLPObjectPtr> &result) const;

    std::unique_ptr<Private> d;
};
