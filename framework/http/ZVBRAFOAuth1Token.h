#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// The fields of a form-encoded answer, percent-escapes removed (a later equal name wins;
// names or values left empty are skipped).
QVariantMap AFParametersFromQueryString(const QString &queryString);

// An OAuth 1 token as a server hands it out: key and secret, and what else came with them.
// Kept in the credential store or in the database's user defaults.
class ZVBRAFOAuth1Token
{
public:
    // The keychain-style service its items are stored under.
    static inline const QString CredentialService = QStringLiteral("AFOAuthCredentialService");

    // Key and secret must be given (programming error otherwise).
    ZVBRAFOAuth1Token(const QString &key, const QString &secret, const QString &session = QString(),
                      const QDateTime &expiration = QDateTime(), bool renewable = false);
    // The token of a server's answer ("oauth_token", "oauth_token_secret", ...); none for an
    // answer without both.
    static std::optional<ZVBRAFOAuth1Token> fromQueryString(const QString &queryString);

    QString key() const { return m_key; }
    QString secret() const { return m_secret; }
    QString session() const { return m_session; }
    QDateTime expiration() const { return m_expiration; }
    bool canBeRenewed() const { return m_renewable; }
    QString verifier() const { return m_verifier; }
    void setVerifier(const QString &verifier) { m_verifier = verifier; }
    // The answer's other fields.
    QVariantMap userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }
    // Past its expiration; never without one.
    bool isExpired() const;

    QVariantMap archive() const;
    static std::optional<ZVBRAFOAuth1Token> fromArchive(const QVariantMap &archive);
    QByteArray archivedData() const;
    static std::optional<ZVBRAFOAuth1Token> fromArchivedData(const QByteArray &data);

    // In the credential store, under the identifier. Storing no token deletes the item.
    static bool storeCredential(const std::optional<ZVBRAFOAuth1Token> &token, const QString &identifier,
                                const QString &accessibility = QString());
    static std::optional<ZVBRAFOAuth1Token> retrieveCredentialWithIdentifier(const QString &identifier);
    static bool deleteCredentialWithIdentifier(const QString &identifier);

    // In the database's user defaults of the signed-in host, under the identifier.
    [[nodiscard]] static bool
    storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuth1Token> &token,
                                    const QString &identifier);
    static std::optional<ZVBRAFOAuth1Token> retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier);
    [[nodiscard]] static bool
    deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier);
    static void registerIdentifierAtMCUserDefaults(const QString &identifier);

private:
    QString m_key;
    QString m_secret;
    QString m_session;
    QDateTime m_expiration;
    bool m_renewable = false;
    QString m_verifier;
    QVariantMap m_userInfo;
};
