#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// What an OAuth 2 token endpoint granted: the access token and its type, the refresh token,
// and when the access token expires. Kept in the credential store or in the database's user
// defaults.
class ZVBRAFOAuthCredential
{
public:
    static inline const QString CredentialServiceName = QStringLiteral("ZVKF(AFOAuthCredential)Service");

    ZVBRAFOAuthCredential(const QString &token, const QString &type);
    static ZVBRAFOAuthCredential credentialWithOAuthToken(const QString &token, const QString &type);

    QString accessToken() const { return m_accessToken; }
    QString tokenType() const { return m_tokenType; }
    QString refreshToken() const { return m_refreshToken; }
    QDateTime expiration() const { return m_expiration; }
    bool isExpired() const;
    // The expiration must be a valid time (programming error otherwise).
    void setRefreshToken(const QString &refreshToken, const QDateTime &expiration);

    // A time later than any expiration that matters: the expiration of a token that never
    // expires.
    static QDateTime distantFuture();

    QString description() const;
    QVariantMap archive() const;
    static std::optional<ZVBRAFOAuthCredential> fromArchive(const QVariantMap &archive);
    QByteArray archivedData() const;
    static std::optional<ZVBRAFOAuthCredential> fromArchivedData(const QByteArray &data);

    // In the credential store, under the identifier. Storing no credential deletes the item.
    static bool storeCredential(const std::optional<ZVBRAFOAuthCredential> &credential, const QString &identifier,
                                const QString &accessibility = QString());
    static std::optional<ZVBRAFOAuthCredential> retrieveCredentialWithIdentifier(const QString &identifier);
    static bool deleteCredentialWithIdentifier(const QString &identifier);

    // In the database's user defaults of the signed-in host, under the identifier.
    [[nodiscard]] static bool
    storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuthCredential> &credential,
                                    const QString &identifier);
    static std::optional<ZVBRAFOAuthCredential> retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier);
    [[nodiscard]] static bool
    deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier);
    static void registerIdentifierAtMCUserDefaults(const QString &identifier);

private:
    QString m_accessToken;
    QString m_tokenType;
    QString m_refreshToken;
    QDateTime m_expiration;
};
