/*
 * Signs HTTP requests with OAuth 1.0 and drives the three-legged token flow on top of the base
 * HTTP client. Each request built through requestWithMethod or multipartFormRequestWithMethod gets
 * an Authorization header from authorizationHeaderForMethod. That header merges fresh OAuth
 * parameters, any oauth_ keys the caller passed and, for query methods or form-encoded bodies, the
 * request parameters, then signs them through signatureBaseStringForMethod and
 * OAuthSignatureForMethod. The flow fetches a request token, sends the user to the authorization
 * page, waits for an application-launch notification carrying the verifier, and trades that for an
 * access token. Settings and the token sit behind m_oauthMutex, and archive with clientFromArchive
 * round-trip them.
 */
#include "ZVBRAFOAuth1Client.h"

#include "Clock.h"
#include "Interaction.h"
#include "HTTPStringEncoding.h"
#include "NotificationCenter.h"
#include "ZVBRAFNetworking.h"
#include "ZVBRAFQueryStringPair.h"

#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

namespace {

bool isQueryMethod(const QString &method)
{
    // Methods whose parameters travel in the URL query, so their parameters are always signed.
    return method == QLatin1String("GET") || method == QLatin1String("HEAD") || method == QLatin1String("DELETE");
}

QVariantMap withoutOAuthKeys(const QVariant &parameters)
{
    // A variant that is not a map gives an empty map. The oauth_ keys are stripped because they
    // travel in the Authorization header rather than in the query or body.
    QVariantMap map = parameters.toMap();
    for (auto it = map.begin(); it != map.end();) {
        if (it.key().startsWith(QLatin1String("oauth_")))
            it = map.erase(it);
        else
            ++it;
    }
    return map;
}

// RFC 3986 escaping of bytes: only letters, digits and "-._~" stay, as signatures need.
QString strictEscape(const QByteArray &bytes)
{
    return AFPercentEscapedQueryStringValueFromBytes(bytes);
}

// An RFC 2616 quoted-string: in double quotes, with quotes and backslashes escaped; line
// breaks, which no header may carry, become spaces.
QString quotedString(QString text)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash added for each quote. For example, a"b becomes "a\"b".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

ZVBRAFOAuth1Client::ZVBRAFOAuth1Client(const QUrl &url, const QString &key, const QString &secret)
    : ZVBRAFHTTPClient(url)
    , m_key(key)
    , m_secret(secret)
{
    // The key and secret may be empty but not null; a default-constructed QString throws here.
    if (key.isNull())
        throw std::invalid_argument("Invalid parameter not satisfying: key");
    if (secret.isNull())
        throw std::invalid_argument("Invalid parameter not satisfying: secret");
}

ZVBRAFOAuth1Client::~ZVBRAFOAuth1Client()
{
    // Stops the launch observation a pending authorization registered for this client.
    removeApplicationLaunchObserver();
}

std::shared_ptr<ZVBRAFOAuth1Client> ZVBRAFOAuth1Client::clientWithBaseURL(const QUrl &url, const QString &key,
                                                                         const QString &secret)
{
    return std::make_shared<ZVBRAFOAuth1Client>(url, key, secret);
}

ZVBRAFOAuth1Client::SignatureMethod ZVBRAFOAuth1Client::signatureMethod() const
{
    // Every OAuth setting is read and written under m_oauthMutex, so the flow's callbacks and the
    // caller do not touch it at the same time.
    QMutexLocker locker(&m_oauthMutex);
    return m_signatureMethod;
}

void ZVBRAFOAuth1Client::setSignatureMethod(SignatureMethod method)
{
    QMutexLocker locker(&m_oauthMutex);
    m_signatureMethod = method;
}

QString ZVBRAFOAuth1Client::realm() const
{
    QMutexLocker locker(&m_oauthMutex);
    return m_realm;
}

void ZVBRAFOAuth1Client::setRealm(const QString &realm)
{
    QMutexLocker locker(&m_oauthMutex);
    m_realm = realm;
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Client::accessToken() const
{
    QMutexLocker locker(&m_oauthMutex);
    return m_accessToken;
}

void ZVBRAFOAuth1Client::setAccessToken(const std::optional<ZVBRAFOAuth1Token> &token)
{
    QMutexLocker locker(&m_oauthMutex);
    m_accessToken = token;
}

QString ZVBRAFOAuth1Client::oauthAccessMethod() const
{
    QMutexLocker locker(&m_oauthMutex);
    return m_accessMethod;
}

void ZVBRAFOAuth1Client::setOauthAccessMethod(const QString &method)
{
    QMutexLocker locker(&m_oauthMutex);
    m_accessMethod = method;
}

void ZVBRAFOAuth1Client::setServiceProviderRequestHandler(ServiceProviderRequestHandler handler,
                                                          ServiceProviderRequestCompletion completion)
{
    // The handler and completion are replaced together; a null handler makes the flow open the
    // authorization URL itself.
    QMutexLocker locker(&m_oauthMutex);
    m_requestHandler = std::move(handler);
    m_requestCompletion = std::move(completion);
}

// Signing ----------------------------------------------------------------------------------

QVariantMap ZVBRAFOAuth1Client::OAuthParameters() const
{
    // A fresh timestamp and nonce are made on each call, so no two signed requests carry the same
    // pair: oauth_timestamp is whole seconds since the epoch from the current clock, and
    // oauth_nonce an uppercase UUID without braces.
    QVariantMap parameters{{QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
    switch (signatureMethod()) {
    case HMACSHA1SignatureMethod:
        parameters.insert(QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1"));
        break;
    case PlainTextSignatureMethod:
        parameters.insert(QStringLiteral("oauth_signature_method"), QStringLiteral("PLAINTEXT"));
        break;
    }
    parameters.insert(QStringLiteral("oauth_consumer_key"), m_key);
    parameters.insert(QStringLiteral("oauth_timestamp"),
                      QString::number(Clock::current().now().toSecsSinceEpoch()));
    parameters.insert(QStringLiteral("oauth_nonce"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString realm = this->realm();
    // A null realm is left out, while an empty one is still sent.
    if (!realm.isNull())
        parameters.insert(QStringLiteral("realm"), realm);
    return parameters;
}

QString ZVBRAFOAuth1Client::signatureBaseStringForMethod(const QString &method, const QString &path,
                                                         const QVariantMap &parameters)
{
    // The realm is no request parameter and stays out of the signature.
    QVariantMap signedParameters = parameters;
    signedParameters.remove(QStringLiteral("realm"));
    // The signature itself is removed too, so a parameter map that already carries one signs the
    // same as one that does not.
    signedParameters.remove(QStringLiteral("oauth_signature"));
    // The base class's GET builder is used only to place the parameters in a URL query, whatever
    // the real method is; calling the base version avoids this class's override, which would sign
    // again. The query is then taken apart.
    const URLRequest request = ZVBRAFHTTPClient::requestWithMethod(QStringLiteral("GET"), path, signedParameters);
    const QUrl url = request.url();

    // Each name and value escaped by RFC 3986, sorted by name and then value, as the server
    // rebuilds them; a plain sort of "name=value" texts would put "a1=x" before "a=y".
    QList<QPair<QString, QString>> pairs;
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) {
        for (const QString &piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // A piece without "=" counts as a name with a null value.
            const int equals = piece.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? piece : piece.left(equals);
            const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
            // The query is form-encoded (RFC 5849 section 3.4.1.3.1): a "+" written in the
            // path is a space; a plus in a value was escaped as "%2B" and stays one.
            const auto decoded = [](QString text) {
                return QByteArray::fromPercentEncoding(text.replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
            };
            pairs.append({strictEscape(decoded(name)), strictEscape(decoded(value))});
        }
    }
    // Pairs compare by escaped name and then escaped value as text, e.g. a=2 and a=10 sort as
    // a=10, a=2.
    std::sort(pairs.begin(), pairs.end());
    QStringList normalised;
    for (const auto &pair : pairs)
        normalised.append(pair.first + QLatin1Char('=') + pair.second);

    // The base URL loses its query, its fragment and a default port, e.g. an https URL on port 443
    // is written with no port, while any other port stays.
    QUrl base = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if ((base.scheme() == QLatin1String("http") && base.port() == 80)
        || (base.scheme() == QLatin1String("https") && base.port() == 443))
        base.setPort(-1);
    // Method, base URL and parameter string are joined by "&", the last two escaped again, so each
    // "&" and "=" inside the parameters shows as %26 and %3D; the method is not escaped.
    return QStringLiteral("%1&%2&%3")
        .arg(method, strictEscape(base.toString(QUrl::FullyEncoded).toUtf8()),
             strictEscape(normalised.join(QLatin1Char('&')).toUtf8()));
}

QString ZVBRAFOAuth1Client::OAuthSignatureForMethod(const QString &method, const QString &path,
                                                    const QVariantMap &parameters,
                                                    const std::optional<ZVBRAFOAuth1Token> &token)
{
    const QByteArray encoding = stringEncoding();
    const QString tokenSecret = token ? token->secret() : QString();
    // The signing key is the consumer secret and the token secret, each escaped in the client's
    // string encoding and joined by "&"; with no token it ends in a bare "&".
    const QString signingKey = QStringLiteral("%1&%2").arg(
        AFPercentEscapedQueryStringValueFromStringWithEncoding(m_secret, encoding),
        AFPercentEscapedQueryStringValueFromStringWithEncoding(tokenSecret.isNull() ? QString() : tokenSecret, encoding));
    switch (signatureMethod()) {
    case HMACSHA1SignatureMethod: {
        const QString base = signatureBaseStringForMethod(method, path, parameters);
        // When a text cannot be encoded in the client's encoding, its UTF-8 bytes are used
        // instead.
        const QByteArray key = HTTPStringEncoding::encode(signingKey, encoding).value_or(signingKey.toUtf8());
        const QByteArray text = HTTPStringEncoding::encode(base, encoding).value_or(base.toUtf8());
        // The 20-byte HMAC-SHA1 digest is sent as base64 text.
        return QString::fromLatin1(QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha1).toBase64());
    }
    case PlainTextSignatureMethod:
        // PLAINTEXT sends the escaped signing key itself as the signature, with no base string.
        return signingKey;
    }
    // Reached only for a method value outside the enum, which an archive can supply; the signature
    // is then a null string.
    return QString();
}

QString ZVBRAFOAuth1Client::authorizationHeaderForMethod(const QString &method, const QString &path,
                                                         const QVariantMap &parameters)
{
    QVariantMap mutableParameters = parameters;
    QVariantMap header;
    const std::optional<ZVBRAFOAuth1Token> token = accessToken();
    // Generated OAuth parameters and the token key are only added when both key and secret are
    // non-null, which the constructor requires.
    if (!m_key.isNull() && !m_secret.isNull()) {
        header = OAuthParameters();
        if (token)
            header.insert(QStringLiteral("oauth_token"), token->key());
    }
    // Caller-supplied oauth_ parameters override the generated ones of the same name, e.g. an
    // explicit oauth_callback or oauth_token.
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (it.key().startsWith(QLatin1String("oauth_")))
            header.insert(it.key(), it.value());
    }
    // The signature covers the request parameters plus every header parameter; the realm is
    // included here but removed again when the base string is built.
    for (auto it = header.begin(); it != header.end(); ++it)
        mutableParameters.insert(it.key(), it.value());
    header.insert(QStringLiteral("oauth_signature"), OAuthSignatureForMethod(method, path, mutableParameters, token));

    // The header fields go through the same query-string encoder, are split back into name=value
    // pieces and are sorted case-insensitively by the whole piece.
    QStringList pieces = ZVBRAFQueryStringFromParametersWithEncoding(header, stringEncoding()).split(QLatin1Char('&'));
    std::sort(pieces.begin(), pieces.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList fields;
    for (const QString &piece : pieces) {
        const QStringList sides = piece.split(QLatin1Char('='));
        // A piece with no "=" or with more than one is dropped from the header.
        if (sides.size() != 2)
            continue;
        // The realm is a quoted string (RFC 5849 section 3.5.1, RFC 2617), not an escaped
        // parameter: the provider compares it as written.
        if (sides.at(0) == QLatin1String("realm") && header.contains(QStringLiteral("realm")))
            fields.append(QStringLiteral("realm=%1").arg(quotedString(header.value(QStringLiteral("realm")).toString())));
        else
            fields.append(QStringLiteral("%1=\"%2\"").arg(sides.at(0), sides.at(1)));
    }
    // For example: OAuth oauth_consumer_key="k", oauth_nonce="N", and so on, each value already
    // escaped by the encoder.
    return QStringLiteral("OAuth %1").arg(fields.join(QStringLiteral(", ")));
}

URLRequest ZVBRAFOAuth1Client::requestWithMethod(const QString &method, const QString &path,
                                                 const QVariant &parameters)
{
    // The parameters sent with the request lose their oauth_ keys, but the signature is computed
    // over the originals, which still carry them.
    const QVariant sent = parameters.isValid() ? QVariant(withoutOAuthKeys(parameters)) : QVariant();
    URLRequest request = ZVBRAFHTTPClient::requestWithMethod(method, path, sent);
    QVariantMap signatureParameters;
    // A body that is neither a query nor form-encoded, such as JSON, stays out of the signature,
    // and only the OAuth parameters are signed.
    if (isQueryMethod(method)
        || request.valueForHTTPHeaderField(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/x-www-form-urlencoded")))
        signatureParameters = parameters.toMap();
    request.setValue(authorizationHeaderForMethod(method, path, signatureParameters), QStringLiteral("Authorization"));
    // Cookie handling is turned off for every signed request.
    request.setHTTPShouldHandleCookies(false);
    return request;
}

URLRequest ZVBRAFOAuth1Client::multipartFormRequestWithMethod(const QString &method, const QString &path,
                                                              const QVariant &parameters,
                                                              const ConstructingBodyBlock &block)
{
    URLRequest request = ZVBRAFHTTPClient::multipartFormRequestWithMethod(method, path, parameters, block);
    QVariantMap signatureParameters;
    // Multipart parameters are signed only if the base client gave the request a form-encoded
    // content type; otherwise only the OAuth parameters are signed.
    if (request.valueForHTTPHeaderField(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/x-www-form-urlencoded")))
        signatureParameters = parameters.toMap();
    request.setValue(authorizationHeaderForMethod(method, path, signatureParameters), QStringLiteral("Authorization"));
    request.setHTTPShouldHandleCookies(false);
    return request;
}

// The three-legged flow --------------------------------------------------------------------

NetworkError ZVBRAFOAuth1Client::badResponseError() const
{
    // The same localized text serves as both description and failure reason.
    const QString reason = ZVBRAFNetworking::localizedString(QStringLiteral("Bad OAuth response received from the server."));
    return NetworkError(QString::fromLatin1(ZVBRAFNetworkingErrorDomain), URLErrorBadServerResponse,
                        {{QString::fromLatin1(NSLocalizedFailureReasonErrorKey), reason},
                         {QString::fromLatin1(NSLocalizedDescriptionKey), reason}});
}

void ZVBRAFOAuth1Client::removeApplicationLaunchObserver()
{
    QMutexLocker locker(&m_oauthMutex);
    // The flag is checked and cleared under the lock, but the notification center is called after
    // unlocking, so m_oauthMutex is not held while calling into it.
    if (!m_observingApplicationLaunch)
        return;
    m_observingApplicationLaunch = false;
    locker.unlock();
    NotificationCenter::defaultCenter().removeObserver(this, QString::fromLatin1(kZVBRAFApplicationLaunchedWithURLNotification));
}

void ZVBRAFOAuth1Client::acquireOAuthRequestTokenWithPath(const QString &path, const QUrl &callbackURL,
                                                          const QString &accessMethod, const QString &scope,
                                                          TokenSuccess success, TokenFailure failure)
{
    QVariantMap parameters = OAuthParameters();
    parameters.remove(QStringLiteral("realm")); // it travels in the header only
    // The callback URL goes in fully encoded and is escaped again when signed.
    parameters.insert(QStringLiteral("oauth_callback"), callbackURL.toString(QUrl::FullyEncoded));
    // A scope is only requested when one is given and the client holds no access token.
    if (!scope.isNull() && !accessToken())
        parameters.insert(QStringLiteral("scope"), scope);
    // Sent as signed: a POST carries the scope in its body.
    enqueueTokenRequest(requestWithMethod(accessMethod, path, parameters), std::move(success), std::move(failure));
}

void ZVBRAFOAuth1Client::acquireOAuthAccessTokenWithPath(const QString &path, const ZVBRAFOAuth1Token &requestToken,
                                                         const QString &accessMethod, TokenSuccess success,
                                                         TokenFailure failure)
{
    requestAccessToken(path, requestToken, accessMethod, std::move(success), std::move(failure),
                       {});
}

void ZVBRAFOAuth1Client::requestAccessToken(const QString &path,
                                            const ZVBRAFOAuth1Token &requestToken,
                                            const QString &accessMethod, TokenSuccess success,
                                            TokenFailure failure, std::function<void()> answered)
{
    // A token without a key or a verifier fails at once with the bad-response error, before any
    // request is sent.
    if (requestToken.key().isEmpty() || requestToken.verifier().isEmpty()) {
        if (failure)
            failure(badResponseError());
        return;
    }
    // The request token is stored as the access token, so its key and secret sign the exchange
    // request. It stays stored after the exchange unless a success callback replaces it.
    setAccessToken(requestToken);
    QVariantMap parameters = OAuthParameters();
    parameters.remove(QStringLiteral("realm")); // it travels in the header only
    parameters.insert(QStringLiteral("oauth_token"), requestToken.key());
    parameters.insert(QStringLiteral("oauth_verifier"), requestToken.verifier());
    enqueueTokenRequest(requestWithMethod(accessMethod, path, parameters), std::move(success),
                        std::move(failure), std::move(answered));
}

void ZVBRAFOAuth1Client::enqueueTokenRequest(const URLRequest &request, TokenSuccess success,
                                             TokenFailure failure, std::function<void()> answered)
{
    // The success callback holds a shared pointer to the client, which keeps it alive until the
    // operation answers.
    auto self = std::static_pointer_cast<ZVBRAFOAuth1Client>(this->self());
    auto operation = HTTPRequestOperationWithRequest(
        request,
        [self, success, failure, answered](ZVBRAFHTTPRequestOperation &op,
                                           const QVariant &responseObject) {
            // answered runs before the body is read, so it fires whether or not the body holds a
            // token.
            if (answered)
                answered();
            // The token is read from a query-string body; a body it cannot read fails with the
            // bad-response error, not the transport's.
            const std::optional<ZVBRAFOAuth1Token> token = ZVBRAFOAuth1Token::fromQueryString(op.responseString());
            if (!token) {
                if (failure)
                    failure(self->badResponseError());
                return;
            }
            if (success)
                success(*token, responseObject);
        },
        [failure](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
            // Transport failures pass through unchanged, and answered is not called for them.
            if (failure)
                failure(error);
        });
    enqueueHTTPRequestOperation(operation);
}

void ZVBRAFOAuth1Client::authorizeUsingOAuthWithRequestTokenPath(const QString &requestTokenPath,
                                                                 const QString &userAuthorizationPath,
                                                                 const QUrl &callbackURL,
                                                                 const QString &accessTokenPath,
                                                                 const QString &accessMethod, const QString &scope,
                                                                 TokenSuccess success, TokenFailure failure)
{
    auto self = std::static_pointer_cast<ZVBRAFOAuth1Client>(this->self());
    acquireOAuthRequestTokenWithPath(
        requestTokenPath, callbackURL, accessMethod, scope,
        [self, userAuthorizationPath, accessTokenPath, accessMethod, success,
         failure](const ZVBRAFOAuth1Token &requestToken, const QVariant &) {
            // The observer captures only a weak pointer, so a pending authorization does not keep
            // the client alive.
            std::weak_ptr<ZVBRAFOAuth1Client> weakSelf = self;
            // Any observer from an earlier attempt is removed before the new one is added, so only
            // one launch handler is waiting.
            self->removeApplicationLaunchObserver();
            {
                QMutexLocker locker(&self->m_oauthMutex);
                // Marked under the lock so that removeApplicationLaunchObserver knows there is an
                // observer to remove.
                self->m_observingApplicationLaunch = true;
            }
            NotificationCenter::defaultCenter().addObserver(
                self.get(), QString::fromLatin1(kZVBRAFApplicationLaunchedWithURLNotification),
                [weakSelf, requestToken, accessTokenPath, accessMethod, success,
                 failure](const NotificationCenter::Notification &notification) {
                    auto client = weakSelf.lock();
                    if (!client)
                        return;
                    const QVariant launched = notification.userInfo.value(QString::fromLatin1(kZVBRAFApplicationLaunchOptionsURLKey));
                    // The launch URL may arrive as a QUrl or as text; either way its query
                    // supplies the verifier, e.g. "oauth_token=t&oauth_verifier=v" gives v. A
                    // missing verifier is empty, and the exchange then fails with the bad-response
                    // error.
                    const QUrl url = launched.metaType().id() == QMetaType::QUrl ? launched.toUrl() : QUrl(launched.toString());
                    ZVBRAFOAuth1Token token = requestToken;
                    token.setVerifier(AFParametersFromQueryString(url.query(QUrl::FullyEncoded))
                                          .value(QStringLiteral("oauth_verifier"))
                                          .toString());
                    client->requestAccessToken(
                        accessTokenPath, token, accessMethod,
                        [weakSelf, success](const ZVBRAFOAuth1Token &accessToken,
                                            const QVariant &responseObject) {
                            auto client = weakSelf.lock();
                            if (!client)
                                return;
                            // The client's access token becomes the exchanged one before the
                            // caller's success callback sees it.
                            client->setAccessToken(accessToken);
                            if (success)
                                success(accessToken, responseObject);
                        },
                        [weakSelf, failure](const NetworkError &error) {
                            // On failure the observer is removed if the client still exists, and
                            // the failure reaches the caller either way.
                            if (auto client = weakSelf.lock())
                                client->removeApplicationLaunchObserver();
                            if (failure)
                                failure(error);
                        },
                        // The service provider has answered, with a token or without one.
                        [weakSelf]() {
                            auto client = weakSelf.lock();
                            if (!client)
                                return;
                            // The completion is copied under the lock and called after unlocking,
                            // so it may call the client's setters, which take the same lock.
                            ServiceProviderRequestCompletion completion;
                            {
                                QMutexLocker locker(&client->m_oauthMutex);
                                completion = client->m_requestCompletion;
                            }
                            if (completion)
                                completion();
                            // Removed after the completion on every answer, so each launch leads
                            // to at most one exchange.
                            client->removeApplicationLaunchObserver();
                        });
                });

            // Built with the base class's builder, so the authorization page request is not
            // signed; only the request token's key goes into its query.
            URLRequest request = self->ZVBRAFHTTPClient::requestWithMethod(
                QStringLiteral("GET"), userAuthorizationPath, QVariantMap{{QStringLiteral("oauth_token"), requestToken.key()}});
            request.setHTTPShouldHandleCookies(false);
            ServiceProviderRequestHandler handler;
            {
                QMutexLocker locker(&self->m_oauthMutex);
                handler = self->m_requestHandler;
            }
            // A handler set through setServiceProviderRequestHandler takes over showing the page;
            // otherwise the URL is opened through the current interaction.
            if (handler)
                handler(request);
            else
                Interaction::current().openUrlOrTell(request.url(),
                                                     QStringLiteral("The service's sign-in page"));
        },
        failure);
}

// Archiving and copying --------------------------------------------------------------------

QVariantMap ZVBRAFOAuth1Client::archive() const
{
    // The key, the secret and the access token's own archive are stored alongside the base
    // client's entries.
    QVariantMap map = ZVBRAFHTTPClient::archive();
    map.insert(QStringLiteral("key"), m_key);
    map.insert(QStringLiteral("secret"), m_secret);
    map.insert(QStringLiteral("signatureMethod"), int(signatureMethod()));
    if (!realm().isNull())
        map.insert(QStringLiteral("realm"), realm());
    if (const auto token = accessToken())
        map.insert(QStringLiteral("accessToken"), token->archive());
    map.insert(QStringLiteral("oauthAccessMethod"), oauthAccessMethod());
    return map;
}

std::shared_ptr<ZVBRAFOAuth1Client> ZVBRAFOAuth1Client::clientFromArchive(const QVariantMap &archive)
{
    auto client = clientWithBaseURL(QUrl(archive.value(QStringLiteral("baseURL")).toString()),
                                    archive.value(QStringLiteral("key")).toString(),
                                    archive.value(QStringLiteral("secret")).toString());
    // Base client state is restored before the OAuth settings are applied.
    client->restoreFromArchive(archive);
    // A missing signature method falls back to the stored number 2. The realm, token and access
    // method are set only when present, so the defaults remain otherwise.
    client->setSignatureMethod(SignatureMethod(archive.value(QStringLiteral("signatureMethod"), 2).toUInt()));
    if (archive.contains(QStringLiteral("realm")))
        client->setRealm(archive.value(QStringLiteral("realm")).toString());
    if (archive.contains(QStringLiteral("accessToken")))
        client->setAccessToken(ZVBRAFOAuth1Token::fromArchive(archive.value(QStringLiteral("accessToken")).toMap()));
    if (archive.contains(QStringLiteral("oauthAccessMethod")))
        client->setOauthAccessMethod(archive.value(QStringLiteral("oauthAccessMethod")).toString());
    return client;
}

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFOAuth1Client::copy() const
{
    // A new client with the same key and secret; the base properties are copied, and then each
    // OAuth setting is read under this client's lock and set on the copy.
    auto client = clientWithBaseURL(baseURL(), m_key, m_secret);
    copyPropertiesTo(*client);
    client->setSignatureMethod(signatureMethod());
    client->setRealm(realm());
    client->setAccessToken(accessToken());
    client->setOauthAccessMethod(oauthAccessMethod());
    return client;
}
