#pragma once

#include "ZVBRAFHTTPClient.h"
#include "ZVBRAFOAuthCredential.h"

inline constexpr char kZVBRAFOAuthCodeGrantType[] = "authorization_code";
inline constexpr char kZVBRAFOAuthClientCredentialsGrantType[] = "client_credentials";
inline constexpr char kZVBRAFOAuthPasswordCredentialsGrantType[] = "password";
inline constexpr char kZVBRAFOAuthRefreshGrantType[] = "refresh_token";
inline constexpr char kZVBRAFOAuth2CredentialServiceName[] = "ZVKF(AFOAuthCredential)Service";

// An HTTP client that obtains OAuth 2.0 access tokens from a token endpoint with one of the
// four grants, and then sends the token as a bearer "Authorization" header on every request
// it builds. Token answers are read as JSON.
class ZVBRAFOAuth2Client : public ZVBRAFHTTPClient
{
public:
    using CredentialSuccess = std::function<void(const ZVBRAFOAuthCredential &)>;
    using CredentialFailure = std::function<void(const NetworkError &)>;

    // The client ID must be given (programming error otherwise); the secret is optional.
    ZVBRAFOAuth2Client(const QUrl &url, const QString &clientID, const QString &secret = QString());
    static std::shared_ptr<ZVBRAFOAuth2Client> clientWithBaseURL(const QUrl &url, const QString &clientID,
                                                                 const QString &secret = QString());

    // The base URL's host.
    QString serviceProviderIdentifier() const { return m_serviceProviderIdentifier; }
    QString clientID() const { return m_clientID; }
    QString secret() const { return m_secret; }

    // Resource-owner password grant.
    void authenticateUsingOAuthWithPath(const QString &path, const QString &username, const QString &password,
                                        const QString &scope, CredentialSuccess success, CredentialFailure failure);
    // Client-credentials grant.
    void authenticateUsingOAuthWithPathScope(const QString &path, const QString &scope, CredentialSuccess success,
                                             CredentialFailure failure);
    // Refresh grant: the answer keeps the refresh token sent when it brings none.
    void authenticateUsingOAuthWithPathRefreshToken(const QString &path, const QString &refreshToken,
                                                    CredentialSuccess success, CredentialFailure failure);
    // Authorisation-code grant.
    void authenticateUsingOAuthWithPath(const QString &path, const QString &code, const QString &redirectURI,
                                        CredentialSuccess success, CredentialFailure failure);
    // Posts the grant's fields with the client's ID and secret; on success the credential
    // becomes the client's "Authorization" header.
    void authenticateUsingOAuthWithPath(const QString &path, const QVariantMap &parameters,
                                        CredentialSuccess success, CredentialFailure failure);

    // "Bearer <token>".
    void setAuthorizationHeaderWithToken(const QString &token) override;
    void setAuthorizationHeaderWithCredential(const ZVBRAFOAuthCredential &credential);
    // Sets the header for a bearer token (the type in any letter case); other types are left
    // alone, as the toolkit cannot send them.
    void setAuthorizationHeaderWithToken(const QString &token, const QString &type);

    QString className() const override { return QStringLiteral("ZVBRAFOAuth2Client"); }
    std::shared_ptr<ZVBRAFHTTPClient> copy() const override;

private:
    NetworkError answerError(const QString &reason, const QVariantMap &answer) const;

    QString m_serviceProviderIdentifier;
    QString m_clientID;
    QString m_secret;
};
