/*
 * Holds what a token endpoint granted and converts it to and from storage. archive and fromArchive
 * map the fields to a key-value map, writing only the fields that are set. archivedData and
 * fromArchivedData wrap that map in a property list. The store, retrieve and delete calls keep
 * those bytes in the default CredentialStore under CredentialServiceName and the caller's
 * identifier. An expiration is set only together with a refresh token. A fresh credential has no
 * valid expiration and does not count as expired.
 */
#include "ZVBRAFOAuthCredential.h"

#include "Clock.h"
#include "CredentialStore.h"
#include "PropertyList.h"

#include <stdexcept>

ZVBRAFOAuthCredential::ZVBRAFOAuthCredential(const QString &token, const QString &type)
    : m_accessToken(token)
    , m_tokenType(type)
{}

ZVBRAFOAuthCredential ZVBRAFOAuthCredential::credentialWithOAuthToken(const QString &token, const QString &type)
{
    return ZVBRAFOAuthCredential(token, type);
}

QDateTime ZVBRAFOAuthCredential::distantFuture()
{
    // Year 4001 UTC: the expiration used when an answer gives no usable lifetime.
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

bool ZVBRAFOAuthCredential::isExpired() const
{
    // An invalid expiration means the credential never expires. The current time comes from
    // Clock::current(), the same source the client uses to turn expires_in into an expiration.
    return m_expiration.isValid() && m_expiration < Clock::current().now();
}

void ZVBRAFOAuthCredential::setRefreshToken(const QString &refreshToken, const QDateTime &expiration)
{
    // Throws before anything is assigned, so a rejected call leaves both the refresh token and the
    // expiration unchanged.
    if (!expiration.isValid())
        throw std::invalid_argument("Invalid parameter not satisfying: expiration");
    m_refreshToken = refreshToken;
    m_expiration = expiration;
}

QString ZVBRAFOAuthCredential::description() const
{
    // Prints every field, tokens included. An invalid expiration prints as an empty string.
    return QStringLiteral("<ZVBRAFOAuthCredential accessToken:\"%1\" tokenType:\"%2\" refreshToken:\"%3\" expiration:\"%4\">")
        .arg(m_accessToken, m_tokenType, m_refreshToken, m_expiration.toString(Qt::ISODate));
}

QVariantMap ZVBRAFOAuthCredential::archive() const
{
    QVariantMap map;
    // Null strings are left out, so fromArchive restores them as null strings and the round trip
    // keeps the difference between null and empty. The expiration is saved in UTC.
    if (!m_accessToken.isNull())
        map.insert(QStringLiteral("accessToken"), m_accessToken);
    if (!m_tokenType.isNull())
        map.insert(QStringLiteral("tokenType"), m_tokenType);
    if (!m_refreshToken.isNull())
        map.insert(QStringLiteral("refreshToken"), m_refreshToken);
    if (m_expiration.isValid())
        map.insert(QStringLiteral("expiration"), m_expiration.toUTC());
    return map;
}

std::optional<ZVBRAFOAuthCredential> ZVBRAFOAuthCredential::fromArchive(const QVariantMap &archive)
{
    // Only the access token is required. Missing fields come back null or invalid, and the
    // expiration is assigned directly, without going through setRefreshToken's check.
    if (!archive.contains(QStringLiteral("accessToken")))
        return std::nullopt;
    ZVBRAFOAuthCredential credential(archive.value(QStringLiteral("accessToken")).toString(),
                                     archive.value(QStringLiteral("tokenType")).toString());
    credential.m_refreshToken = archive.value(QStringLiteral("refreshToken")).toString();
    credential.m_expiration = archive.value(QStringLiteral("expiration")).toDateTime();
    return credential;
}

QByteArray ZVBRAFOAuthCredential::archivedData() const
{
    return PropertyList::write(archive());
}

std::optional<ZVBRAFOAuthCredential> ZVBRAFOAuthCredential::fromArchivedData(const QByteArray &data)
{
    const PropertyList::ReadResult result = PropertyList::read(data);
    // Bytes that cannot be read give none. A readable property list that is not a map becomes an
    // empty map, which fromArchive also rejects.
    if (!result.ok())
        return std::nullopt;
    return fromArchive(result.value.toMap());
}

bool ZVBRAFOAuthCredential::storeCredential(const std::optional<ZVBRAFOAuthCredential> &credential,
                                            const QString &identifier, const QString &accessibility)
{
    // An empty accessibility falls back to AccessibleWhenUnlocked.
    return CredentialStore::defaultStore().storeCredential(
        CredentialServiceName, identifier,
        credential ? std::optional<QByteArray>(credential->archivedData()) : std::nullopt,
        accessibility.isEmpty() ? CredentialStore::AccessibleWhenUnlocked : accessibility);
}

std::optional<ZVBRAFOAuthCredential> ZVBRAFOAuthCredential::retrieveCredentialWithIdentifier(const QString &identifier)
{
    const std::optional<QByteArray> data =
        CredentialStore::defaultStore().fetchCredential(CredentialServiceName, identifier);
    // Nothing stored under the identifier gives none, the same result as unreadable data.
    return data ? fromArchivedData(*data) : std::nullopt;
}

bool ZVBRAFOAuthCredential::deleteCredentialWithIdentifier(const QString &identifier)
{
    return CredentialStore::defaultStore().deleteCredential(CredentialServiceName, identifier);
}
