#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <optional>

// Secret items of the user's, each found by a service name and an account (generic
// passwords): kept in one JSON file only its owner may read or write, replaced whole on each
// change so that a failed write loses nothing. The accessibility class is kept with the item.
class CredentialStore
{
public:
    // The answers a caller sees.
    enum Status : int {
        StatusSuccess = 0,
        StatusIOError = -36,
        StatusDuplicateItem = -25299,
        StatusItemNotFound = -25300,
    };
    static inline const QString AccessibleWhenUnlocked = QStringLiteral("kSecAttrAccessibleWhenUnlocked");

    explicit CredentialStore(const QString &path);

    // The store of the program: "credentials.json" in the user's application data folder.
    static CredentialStore &defaultStore();
    // Replaces the default store (not owned; nullptr goes back to the program's); tests use
    // a store in a temporary folder. Returns the one replaced.
    static CredentialStore *setDefaultStore(CredentialStore *store);

    QString path() const { return m_path; }

    Status copyItem(const QString &service, const QString &account, QByteArray *data) const;
    Status addItem(const QString &service, const QString &account, const QByteArray &data,
                   const QString &accessibility = QString());
    Status updateItem(const QString &service, const QString &account, const QByteArray &data,
                      const QString &accessibility = QString());
    Status deleteItem(const QString &service, const QString &account);
    QString accessibility(const QString &service, const QString &account) const;

    // The steps the OAuth tokens take, each logging what went wrong as the tokens report it.
    // The item's data; none (logged) when it cannot be read, missing included.
    std::optional<QByteArray> fetchCredential(const QString &service, const QString &identifier) const;
    bool deleteCredential(const QString &service, const QString &identifier);
    // Adds the item, or updates the one there; no data deletes it.
    bool storeCredential(const QString &service, const QString &identifier,
                         const std::optional<QByteArray> &data, const QString &accessibility);

private:
    bool load(QVariantMap *items, Status *status) const;
    Status save(const QVariantMap &items) const;
    // Adds the item (`existing` false: refused when there is one) or updates it (`existing`
    // true: refused when there is none), keeping what else the item holds.
    Status writeItem(const QString &service, const QString &account, const QByteArray &data,
                     const QString &accessibility, bool existing);

    QString m_path;
    mutable QMutex m_mutex;
};
