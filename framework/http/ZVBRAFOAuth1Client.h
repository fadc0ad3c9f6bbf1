#pragma once

#include "ZVBRAFHTTPClient.h"
#include "ZVBRAFOAuth1Token.h"

// Posted by the program when it is asked to open the callback address of an authorisation,
// the address under "NSApplicationLaunchOptionsURLKey".
inline constexpr char kZVBRAFApplicationLaunchedWithURLNotification[] =
    "kZVKF(AFApplicationLaunchedWithURLNotification)";
inline constexpr char kZVBRAFApplicationLaunchOptionsURLKey[] = "NSApplicationLaunchOptionsURLKey";

// An HTTP client that signs every request it builds with an OAuth 1.0 "Authorization" header
// (HMAC-SHA1 or PLAINTEXT) and runs the three-legged flow: request token, the user's
// authorisation in the browser (or a handler of the owner's), access token.
class ZVBRAFOAuth1Client : public ZVBRAFHTTPClient
{
public:
    enum SignatureMethod : quint32 { PlainTextSignatureMethod = 1, HMACSHA1SignatureMethod = 2 };

    using TokenSuccess = std::function<void(const ZVBRAFOAuth1Token &, const QVariant &responseObject)>;
    using TokenFailure = std::function<void(const NetworkError &)>;
    using ServiceProviderRequestHandler = std::function<void(const URLRequest &)>;
    using ServiceProviderRequestCompletion = std::function<void()>;

    // Key and secret must be given (programming error otherwise).
    ZVBRAFOAuth1Client(const QUrl &url, const QString &key, const QString &secret);
    ~ZVBRAFOAuth1Client() override;
    static std::shared_ptr<ZVBRAFOAuth1Client> clientWithBaseURL(const QUrl &url, const QString &key,
                                                                 const QString &secret);

    QString key() const { return m_key; }
    QString secret() const { return m_secret; }
    SignatureMethod signatureMethod() const;
    void setSignatureMethod(SignatureMethod method);
    QString realm() const;
    void setRealm(const QString &realm);
    // The token requests are signed with: the request token during the flow, then the access
    // token.
    std::optional<ZVBRAFOAuth1Token> accessToken() const;
    void setAccessToken(const std::optional<ZVBRAFOAuth1Token> &token);
    // The method of the token requests; "GET" unless set.
    QString oauthAccessMethod() const;
    void setOauthAccessMethod(const QString &method);
    void setServiceProviderRequestHandler(ServiceProviderRequestHandler handler,
                                          ServiceProviderRequestCompletion completion);

    void authorizeUsingOAuthWithRequestTokenPath(const QString &requestTokenPath,
                                                 const QString &userAuthorizationPath,
                                                 const QUrl &callbackURL, const QString &accessTokenPath,
                                                 const QString &accessMethod, const QString &scope,
                                                 TokenSuccess success, TokenFailure failure);
    void acquireOAuthRequestTokenWithPath(const QString &path, const QUrl &callbackURL,
                                          const QString &accessMethod, const QString &scope,
                                          TokenSuccess success, TokenFailure failure);
    void acquireOAuthAccessTokenWithPath(const QString &path, const ZVBRAFOAuth1Token &requestToken,
                                         const QString &accessMethod, TokenSuccess success,
                                         TokenFailure failure);

    URLRequest requestWithMethod(const QString &method, const QString &path,
                                 const QVariant &parameters = QVariant()) override;
    URLRequest multipartFormRequestWithMethod(const QString &method, const QString &path,
                                              const QVariant &parameters,
                                              const ConstructingBodyBlock &block) override;

    QString authorizationHeaderForMethod(const QString &method, const QString &path,
                                         const QVariantMap &parameters);
    // Fresh protocol parameters: version, signature method, consumer key, timestamp, nonce,
    // and the realm when set.
    QVariantMap OAuthParameters() const;
    QString OAuthSignatureForMethod(const QString &method, const QString &path, const QVariantMap &parameters,
                                    const std::optional<ZVBRAFOAuth1Token> &token);
    // The signature base string of HMAC-SHA1 signing (RFC 5849, section 3.4.1).
    QString signatureBaseStringForMethod(const QString &method, const QString &path, const QVariantMap &parameters);

    QString className() const override { return QStringLiteral("ZVBRAFOAuth1Client"); }
    QVariantMap archive() const override;
    static std::shared_ptr<ZVBRAFOAuth1Client> clientFromArchive(const QVariantMap &archive);
    std::shared_ptr<ZVBRAFHTTPClient> copy() const override;

private:
    void removeApplicationLaunchObserver();
    NetworkError badResponseError() const;
    // Sends a token request: an answer without a token is a failure, not a success without one.
    // `answered`, when given, runs as any answer arrives, before it is read as a token.
    void enqueueTokenRequest(const URLRequest &request, TokenSuccess success, TokenFailure failure,
                             std::function<void()> answered = {});
    // The access-token request of acquireOAuthAccessTokenWithPath, with `answered` as above.
    void requestAccessToken(const QString &path, const ZVBRAFOAuth1Token &requestToken,
                            const QString &accessMethod, TokenSuccess success, TokenFailure failure,
                            std::function<void()> answered);

    const QString m_key;
    const QString m_secret;
    mutable QMutex m_oauthMutex;
    SignatureMethod m_signatureMethod = HMACSHA1SignatureMethod;
    QString m_realm;
    std::optional<ZVBRAFOAuth1Token> m_accessToken;
    QString m_accessMethod = QStringLiteral("GET");
    ServiceProviderRequestHandler m_requestHandler;
    ServiceProviderRequestCompletion m_requestCompletion;
    // The pending flow's registration with the notification centre.
    bool m_observingApplicationLaunch = false;
};
