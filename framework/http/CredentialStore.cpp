/*
 * Keeps every credential item in one JSON object on disk. Each item is keyed by its encoded
 * service and account and is a map holding Base64 data and an optional accessibility string. Each
 * item operation locks the store's mutex, loads the whole file, changes the map and, for writes,
 * saves the whole map back through a QSaveFile, so a failed save leaves the previous file in
 * place. A process-wide pointer lets setDefaultStore redirect defaultStore to another store. The
 * credential wrappers at the end turn the statuses of those operations into logged results.
 */
#include "CredentialStore.h"

#include "Json.h"
#include "Logging.h"
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Not owned and not locked; while it is set, defaultStore hands it out instead of the built-in
// store.
CredentialStore *installedStore = nullptr;

// The Base64 alphabet has no '.', so the dot splits the key in one way only: service "a" and
// account "b" give "YQ==.Yg==".
QString itemKey(const QString &service, const QString &account)
{
    // Service and account may hold any character; the key keeps them apart unambiguously.
    return QString::fromLatin1(service.toUtf8().toBase64()) + QLatin1Char('.')
        + QString::fromLatin1(account.toUtf8().toBase64());
}

} // namespace

CredentialStore::CredentialStore(const QString &path)
    : m_path(path)
{}

CredentialStore &CredentialStore::defaultStore()
{
    if (installedStore)
        return *installedStore;
    // Built on the first call made while no store is installed, with the path worked out at that
    // moment; later calls reuse it.
    static CredentialStore store(
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("credentials.json")));
    return store;
}

CredentialStore *CredentialStore::setDefaultStore(CredentialStore *store)
{
    CredentialStore *previous = installedStore;
    installedStore = store;
    return previous;
}

// A missing file counts as an empty store and succeeds. `status` is written only on failure, so
// callers start it at success. JSON that is not an object, such as an array, fails as an I/O
// error.
bool CredentialStore::load(QVariantMap *items, Status *status) const
{
    QFile file(m_path);
    if (!file.exists()) {
        items->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *status = StatusIOError;
        return false;
    }
    const Json::ParseResult parsed = Json::parse(file.readAll());
    if (!parsed.ok() || parsed.value.metaType().id() != QMetaType::QVariantMap) {
        // An unreadable store is never overwritten: what it holds may still be recovered.
        *status = StatusIOError;
        return false;
    }
    *items = parsed.value.toMap();
    return true;
}

CredentialStore::Status CredentialStore::save(const QVariantMap &items) const
{
    // Creates the folder for the first save; a failure here shows up as the open below failing.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return StatusIOError;
    // The owner-only permissions are set before any secret is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = Json::serialize(items);
    // A short write or a failed commit reports an I/O error. The uncommitted save file is then
    // dropped and the old file stays.
    if (file.write(text) != text.size() || !SafeSave::commit(file))
        return StatusIOError;
    return StatusSuccess;
}

CredentialStore::Status CredentialStore::copyItem(const QString &service, const QString &account,
                                                  QByteArray *data) const
{
    // The mutex serialises load-change-save only within this object, not across processes or other
    // objects on the same path.
    QMutexLocker locker(&m_mutex);
    QVariantMap items;
    Status status = StatusSuccess;
    if (!load(&items, &status))
        return status;
    const QString key = itemKey(service, account);
    if (!items.contains(key))
        return StatusItemNotFound;
    // With no `data` pointer the call only tests existence; an item without a "data" field decodes
    // to an empty array.
    if (data)
        *data = QByteArray::fromBase64(items.value(key).toMap().value(QStringLiteral("data")).toString().toLatin1());
    return StatusSuccess;
}

QString CredentialStore::accessibility(const QString &service, const QString &account) const
{
    QMutexLocker locker(&m_mutex);
    QVariantMap items;
    Status status = StatusSuccess;
    // A load failure, a missing item and an item with no accessibility all give the same empty
    // string.
    if (!load(&items, &status))
        return QString();
    return items.value(itemKey(service, account)).toMap().value(QStringLiteral("accessibility")).toString();
}

CredentialStore::Status CredentialStore::addItem(const QString &service, const QString &account,
                                                 const QByteArray &data, const QString &accessibility)
{
    return writeItem(service, account, data, accessibility, false);
}

CredentialStore::Status CredentialStore::updateItem(const QString &service, const QString &account,
                                                    const QByteArray &data, const QString &accessibility)
{
    return writeItem(service, account, data, accessibility, true);
}

CredentialStore::Status CredentialStore::writeItem(const QString &service, const QString &account,
                                                   const QByteArray &data, const QString &accessibility,
                                                   bool existing)
{
    QMutexLocker locker(&m_mutex);
    QVariantMap items;
    Status status = StatusSuccess;
    if (!load(&items, &status))
        return status;
    const QString key = itemKey(service, account);
    // Adding over an existing key gives StatusDuplicateItem; updating a missing key gives
    // StatusItemNotFound. Either way nothing is saved.
    if (items.contains(key) != existing)
        return existing ? StatusItemNotFound : StatusDuplicateItem;
    QVariantMap item = items.value(key).toMap();
    item.insert(QStringLiteral("data"), QString::fromLatin1(data.toBase64()));
    // An empty accessibility keeps whatever value the item already has, since the item map was
    // copied above.
    if (!accessibility.isEmpty())
        item.insert(QStringLiteral("accessibility"), accessibility);
    items.insert(key, item);
    return save(items);
}

CredentialStore::Status CredentialStore::deleteItem(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_mutex);
    QVariantMap items;
    Status status = StatusSuccess;
    if (!load(&items, &status))
        return status;
    // The file is saved only when a key was really removed.
    if (items.remove(itemKey(service, account)) == 0)
        return StatusItemNotFound;
    return save(items);
}

std::optional<QByteArray> CredentialStore::fetchCredential(const QString &service, const QString &identifier) const
{
    QByteArray data;
    const Status status = copyItem(service, identifier, &data);
    if (status != StatusSuccess) {
        HLOG(QStringLiteral("Unable to fetch credential with identifier \"%1\" (Error %2)").arg(identifier).arg(int(status)));
        return std::nullopt;
    }
    return data;
}

bool CredentialStore::deleteCredential(const QString &service, const QString &identifier)
{
    const Status status = deleteItem(service, identifier);
    if (status != StatusSuccess)
        HLOG(QStringLiteral("Unable to delete credential with identifier \"%1\" (Error %2)").arg(identifier).arg(int(status)));
    return status == StatusSuccess;
}

bool CredentialStore::storeCredential(const QString &service, const QString &identifier,
                                      const std::optional<QByteArray> &data, const QString &accessibility)
{
    if (!data)
        return deleteCredential(service, identifier);
    // A load failure here counts as "not there", so the add that follows fails the same way and is
    // logged as an add.
    const bool exists = copyItem(service, identifier, nullptr) == StatusSuccess;
    const Status status = exists ? updateItem(service, identifier, *data, accessibility)
                                 : addItem(service, identifier, *data, accessibility);
    if (status != StatusSuccess)
        HLOG(QStringLiteral("Unable to %1 credential with identifier \"%2\" (Error %3)")
                 .arg(exists ? QStringLiteral("update") : QStringLiteral("add"), identifier)
                 .arg(int(status)));
    return status == StatusSuccess;
}
