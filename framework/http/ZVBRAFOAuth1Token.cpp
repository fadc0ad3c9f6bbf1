/*
 * Turns OAuth 1 server answers into tokens, and tokens to and from maps and property-list bytes
 * for storage. fromQueryString splits the form-encoded answer with AFParametersFromQueryString,
 * takes out the oauth_ fields it knows, and keeps the rest as userInfo. archive and fromArchive
 * map the fields, and archivedData and fromArchivedData wrap that map in a property list. The
 * credential-store functions save those bytes under CredentialService and the identifier. Expiry
 * is reckoned against Clock::current() when it is parsed and when it is checked.
 */
#include "ZVBRAFOAuth1Token.h"

#include "Clock.h"
#include "CredentialStore.h"
#include "PropertyList.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <stdexcept>

// Each round reads a name up to the next '=' and a value up to the next '&'. For example,
// "a=1&b=&c=3" gives a=1 and c=3, and b is skipped because its value is empty.
QVariantMap AFParametersFromQueryString(const QString &queryString)
{
    QVariantMap parameters;
    // A null string gives an empty map, and so does an empty one, since the loop never runs.
    if (queryString.isNull())
        return parameters;
    qsizetype position = 0;
    const qsizetype length = queryString.size();
    while (position < length) {
        qsizetype equals = queryString.indexOf(QLatin1Char('='), position);
        if (equals < 0)
            equals = length;
        const QString name = queryString.mid(position, equals - position);
        // qMin holds position at the end when no separator is left, which ends the loop.
        position = qMin(equals + 1, length);
        qsizetype ampersand = queryString.indexOf(QLatin1Char('&'), position);
        if (ampersand < 0)
            ampersand = length;
        const QString value = queryString.mid(position, ampersand - position);
        position = qMin(ampersand + 1, length);
        if (!name.isEmpty() && !value.isEmpty())
            parameters.insert(QUrl::fromPercentEncoding(name.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return parameters;
}

ZVBRAFOAuth1Token::ZVBRAFOAuth1Token(const QString &key, const QString &secret, const QString &session,
                                     const QDateTime &expiration, bool renewable)
    : m_key(key)
    , m_secret(secret)
    , m_session(session)
    , m_expiration(expiration)
    , m_renewable(renewable)
{
    // Only null strings are refused here; empty ones are accepted.
    if (key.isNull())
        throw std::invalid_argument("Invalid parameter not satisfying: key");
    if (secret.isNull())
        throw std::invalid_argument("Invalid parameter not satisfying: secret");
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Token::fromQueryString(const QString &queryString)
{
    if (queryString.isEmpty())
        return std::nullopt;
    QVariantMap attributes = AFParametersFromQueryString(queryString);
    // Both oauth_token and oauth_token_secret are required; without them the constructor would get
    // null strings and throw.
    if (attributes.isEmpty() || !attributes.contains(QStringLiteral("oauth_token"))
        || !attributes.contains(QStringLiteral("oauth_token_secret")))
        return std::nullopt;
    // take removes each known field so that only unknown fields are left for userInfo. A missing
    // session handle becomes a null string.
    const QString key = attributes.take(QStringLiteral("oauth_token")).toString();
    const QString secret = attributes.take(QStringLiteral("oauth_token_secret")).toString();
    const QString session = attributes.take(QStringLiteral("oauth_session_handle")).toString();
    QDateTime expiration;
    if (attributes.contains(QStringLiteral("oauth_token_duration"))) {
        // A duration beyond any calendar is cut to one that still is a date.
        const double seconds = attributes.take(QStringLiteral("oauth_token_duration")).toString().toDouble();
        // Text that is not a number reads as 0, so the token expires now. Otherwise "3600" gives
        // now plus 3,600,000 ms, and the clamp keeps the milliseconds well inside qint64.
        const double bounded = std::isfinite(seconds) ? std::clamp(seconds, -1e11, 1e11) : 0.0;
        expiration = Clock::current().now().addMSecs(qint64(bounded * 1000));
    }
    bool renewable = false;
    // "true" or "T" count as renewable; "yes" does not.
    if (attributes.contains(QStringLiteral("oauth_token_renewable")))
        renewable = attributes.take(QStringLiteral("oauth_token_renewable")).toString().toLower().startsWith(QLatin1Char('t'));
    ZVBRAFOAuth1Token token(key, secret, session, expiration, renewable);
    if (!attributes.isEmpty())
        token.setUserInfo(attributes);
    return token;
}

bool ZVBRAFOAuth1Token::isExpired() const
{
    // An invalid expiration means the token never expires.
    return m_expiration.isValid() && m_expiration < Clock::current().now();
}

// Null, invalid or empty fields are left out; the expiration is stored in UTC.
QVariantMap ZVBRAFOAuth1Token::archive() const
{
    QVariantMap map{{QStringLiteral("key"), m_key},
                    {QStringLiteral("secret"), m_secret},
                    {QStringLiteral("renewable"), m_renewable}};
    if (!m_session.isNull())
        map.insert(QStringLiteral("session"), m_session);
    if (!m_verifier.isNull())
        map.insert(QStringLiteral("verifier"), m_verifier);
    if (m_expiration.isValid())
        map.insert(QStringLiteral("expiration"), m_expiration.toUTC());
    if (!m_userInfo.isEmpty())
        map.insert(QStringLiteral("userInfo"), m_userInfo);
    return map;
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Token::fromArchive(const QVariantMap &archive)
{
    const QVariant key = archive.value(QStringLiteral("key"));
    const QVariant secret = archive.value(QStringLiteral("secret"));
    // A missing or non-string key or secret gives no token rather than a converted value.
    if (key.metaType().id() != QMetaType::QString || secret.metaType().id() != QMetaType::QString)
        return std::nullopt;
    ZVBRAFOAuth1Token token(key.toString(), secret.toString(),
                            archive.value(QStringLiteral("session")).toString(),
                            archive.value(QStringLiteral("expiration")).toDateTime(),
                            archive.value(QStringLiteral("renewable")).toBool());
    if (archive.contains(QStringLiteral("verifier")))
        token.setVerifier(archive.value(QStringLiteral("verifier")).toString());
    token.setUserInfo(archive.value(QStringLiteral("userInfo")).toMap());
    return token;
}

QByteArray ZVBRAFOAuth1Token::archivedData() const
{
    return PropertyList::write(archive());
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Token::fromArchivedData(const QByteArray &data)
{
    const PropertyList::ReadResult result = PropertyList::read(data);
    if (!result.ok())
        return std::nullopt;
    return fromArchive(result.value.toMap());
}

bool ZVBRAFOAuth1Token::storeCredential(const std::optional<ZVBRAFOAuth1Token> &token, const QString &identifier,
                                        const QString &accessibility)
{
    // An empty accessibility falls back to AccessibleWhenUnlocked.
    return CredentialStore::defaultStore().storeCredential(
        CredentialService, identifier, token ? std::optional<QByteArray>(token->archivedData()) : std::nullopt,
        accessibility.isEmpty() ? CredentialStore::AccessibleWhenUnlocked : accessibility);
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Token::retrieveCredentialWithIdentifier(const QString &identifier)
{
    const std::optional<QByteArray> data = CredentialStore::defaultStore().fetchCredential(CredentialService, identifier);
    return data ? fromArchivedData(*data) : std::nullopt;
}

bool ZVBRAFOAuth1Token::deleteCredentialWithIdentifier(const QString &identifier)
{
    return CredentialStore::defaultStore().deleteCredential(CredentialService, identifier);
}
