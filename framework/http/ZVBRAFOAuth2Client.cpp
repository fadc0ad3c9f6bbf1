/*
 * Builds and sends OAuth 2 token requests, then turns the answer into a credential. Each grant
 * method puts grant_type and its own fields into a map, leaving out null arguments, and hands it
 * to the general authenticateUsingOAuthWithPath. That method adds client_id and client_secret,
 * posts the map with an Accept of application/json, refuses cross-origin redirects, and enqueues
 * the operation. On success the JSON answer becomes a ZVBRAFOAuthCredential, which is installed as
 * the client's default bearer header before the caller sees it. On failure an RFC 6749 error body
 * becomes a NetworkError built by answerError. The handlers reach the client through self().
 */
#include "ZVBRAFOAuth2Client.h"

#include "Clock.h"
#include "Decimal.h"
#include "Json.h"
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFNetworking.h"

#include <stdexcept>

namespace {

// A JSON null counts the same as a missing key, so "expires_in": null or "refresh_token": null is
// handled as if the key were not there.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || Json::isNull(value);
}

// Seconds from a number or numeric text; none otherwise.
std::optional<qint64> secondsFrom(const QVariant &value)
{
    // A value that decimalFromVariant reads as a number goes through Decimal. Strings are kept out
    // of this branch so that text always takes the trimmed parse below.
    if (auto number = decimalFromVariant(value); number && value.metaType().id() != QMetaType::QString)
        return number->toInt64();
    bool ok = false;
    // Text such as " 3600 " parses after trimming, and "3600.9" gives 3600 because the cast
    // truncates. Text that is not a number, such as "soon", gives no seconds, and the caller then
    // keeps distantFuture.
    const double seconds = value.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<qint64>(qint64(seconds)) : std::nullopt;
}

} // namespace

ZVBRAFOAuth2Client::ZVBRAFOAuth2Client(const QUrl &url, const QString &clientID, const QString &secret)
    : ZVBRAFHTTPClient(url)
    , m_serviceProviderIdentifier(baseURL().host())
    , m_clientID(clientID)
    , m_secret(secret)
{
    // Only a null string is rejected; an empty but non-null ID passes and is sent as an empty
    // client_id.
    if (clientID.isNull())
        throw std::invalid_argument("Invalid parameter not satisfying: clientID");
    // Registers the JSON operation class, so the token answer can reach the success handler as a
    // parsed object, which it reads with toMap().
    registerHTTPOperationClass(ZVBRAFJSONRequestOperation::staticClass());
}

std::shared_ptr<ZVBRAFOAuth2Client> ZVBRAFOAuth2Client::clientWithBaseURL(const QUrl &url, const QString &clientID,
                                                                         const QString &secret)
{
    return std::make_shared<ZVBRAFOAuth2Client>(url, clientID, secret);
}

void ZVBRAFOAuth2Client::authenticateUsingOAuthWithPath(const QString &path, const QString &username,
                                                        const QString &password, const QString &scope,
                                                        CredentialSuccess success, CredentialFailure failure)
{
    // A null username, password or scope is left out of the body entirely, while an empty string
    // is still sent as an empty field.
    QVariantMap parameters{{QStringLiteral("grant_type"), QString::fromLatin1(kZVBRAFOAuthPasswordCredentialsGrantType)}};
    if (!username.isNull())
        parameters.insert(QStringLiteral("username"), username);
    if (!password.isNull())
        parameters.insert(QStringLiteral("password"), password);
    if (!scope.isNull())
        parameters.insert(QStringLiteral("scope"), scope);
    authenticateUsingOAuthWithPath(path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFOAuth2Client::authenticateUsingOAuthWithPathScope(const QString &path, const QString &scope,
                                                             CredentialSuccess success, CredentialFailure failure)
{
    // The client's own identity stands in for a user here: client_id and client_secret are added
    // by the general method.
    QVariantMap parameters{{QStringLiteral("grant_type"), QString::fromLatin1(kZVBRAFOAuthClientCredentialsGrantType)}};
    if (!scope.isNull())
        parameters.insert(QStringLiteral("scope"), scope);
    authenticateUsingOAuthWithPath(path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFOAuth2Client::authenticateUsingOAuthWithPathRefreshToken(const QString &path, const QString &refreshToken,
                                                                    CredentialSuccess success,
                                                                    CredentialFailure failure)
{
    QVariantMap parameters{{QStringLiteral("grant_type"), QString::fromLatin1(kZVBRAFOAuthRefreshGrantType)}};
    // The sent refresh token also comes back into play on success: the handler falls back to it
    // when the answer carries none.
    if (!refreshToken.isNull())
        parameters.insert(QStringLiteral("refresh_token"), refreshToken);
    authenticateUsingOAuthWithPath(path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFOAuth2Client::authenticateUsingOAuthWithPath(const QString &path, const QString &code,
                                                        const QString &redirectURI, CredentialSuccess success,
                                                        CredentialFailure failure)
{
    QVariantMap parameters{{QStringLiteral("grant_type"), QString::fromLatin1(kZVBRAFOAuthCodeGrantType)}};
    // A null code or redirect URI is omitted, not sent empty.
    if (!code.isNull())
        parameters.insert(QStringLiteral("code"), code);
    if (!redirectURI.isNull())
        parameters.insert(QStringLiteral("redirect_uri"), redirectURI);
    authenticateUsingOAuthWithPath(path, parameters, std::move(success), std::move(failure));
}

NetworkError ZVBRAFOAuth2Client::answerError(const QString &reason, const QVariantMap &answer) const
{
    // The server's error_description is preferred as the description. For example,
    // {"error":"invalid_grant"} with no description gives "invalid_grant" as both the description
    // and the failure reason.
    QString description = answer.value(QStringLiteral("error_description")).toString();
    if (description.isEmpty())
        description = reason;
    NetworkError error(QString::fromLatin1(ZVBRAFNetworkingErrorDomain), URLErrorBadServerResponse,
                       {{QString::fromLatin1(NSLocalizedDescriptionKey), description},
                        {QString::fromLatin1(NSLocalizedFailureReasonErrorKey), reason}});
    // Copies the raw error code and description into the user info, so callers can branch on a
    // code such as "invalid_grant". Only keys the answer actually holds are copied.
    for (const QString &key : {QStringLiteral("error"), QStringLiteral("error_description")}) {
        if (answer.contains(key))
            error.setUserInfoValue(key, answer.value(key));
    }
    return error;
}

void ZVBRAFOAuth2Client::authenticateUsingOAuthWithPath(const QString &path, const QVariantMap &parameters,
                                                        CredentialSuccess success, CredentialFailure failure)
{
    // Works on a copy, so the caller's map is left untouched and the success handler can still
    // read the refresh token that was sent.
    QVariantMap sent = parameters;
    // client_id is always set and overrides any client_id already in the parameters; the secret is
    // added only when it is non-null.
    sent.insert(QStringLiteral("client_id"), m_clientID);
    if (!m_secret.isNull())
        sent.insert(QStringLiteral("client_secret"), m_secret);
    URLRequest request = requestWithMethod(QStringLiteral("POST"), path, sent);
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Accept"));

    // The handlers capture the client through this pointer, so they can use answerError and the
    // header setter once the answer arrives.
    auto self = std::static_pointer_cast<ZVBRAFOAuth2Client>(this->self());
    auto operation = HTTPRequestOperationWithRequest(
        request,
        [self, sent, success, failure](ZVBRAFHTTPRequestOperation &, const QVariant &responseObject) {
            const QVariantMap answer = responseObject.toMap();
            // An "error" key counts as a refusal even when the HTTP status succeeded.
            if (answer.contains(QStringLiteral("error"))) {
                // A refusal in a well-formed answer is still a refusal, and says why.
                if (failure)
                    failure(self->answerError(answer.value(QStringLiteral("error")).toString(), answer));
                return;
            }
            const QVariant accessToken = answer.value(QStringLiteral("access_token"));
            // A missing, null or empty access token fails with a reason of its own rather than
            // producing a credential with no token.
            if (isAbsent(accessToken) || accessToken.toString().isEmpty()) {
                if (failure)
                    failure(self->answerError(QStringLiteral("The token answer holds no access token."), answer));
                return;
            }
            QVariant refreshToken = answer.value(QStringLiteral("refresh_token"));
            // Only the refresh grant puts a refresh_token into the body, so for the other grants
            // an answer without one leaves a null refresh token.
            if (isAbsent(refreshToken))
                refreshToken = sent.value(QStringLiteral("refresh_token"));
            ZVBRAFOAuthCredential credential(accessToken.toString(), answer.value(QStringLiteral("token_type")).toString());
            // With no usable expires_in the token is treated as never expiring. For example,
            // "expires_in": 3600 gives now plus one hour, read from the same Clock that isExpired
            // compares against.
            QDateTime expiration = ZVBRAFOAuthCredential::distantFuture();
            const QVariant expiresIn = answer.value(QStringLiteral("expires_in"));
            if (!isAbsent(expiresIn)) {
                if (const auto seconds = secondsFrom(expiresIn))
                    expiration = Clock::current().now().addSecs(*seconds);
            }
            credential.setRefreshToken(refreshToken.toString(), expiration);
            // The header is installed before success runs, so any request the success handler
            // builds already carries the new token.
            self->setAuthorizationHeaderWithCredential(credential);
            if (success)
                success(credential);
        },
        [self, failure](ZVBRAFHTTPRequestOperation &operation, const NetworkError &error) {
            // With no failure handler there is nobody to report to, so the body is not parsed at
            // all.
            if (!failure)
                return;
            // A refusal (RFC 6749 section 5.2) comes with a 400 or 401: its code and description
            // say why, which a bare status error would not (a revoked refresh token, say).
            const Json::ParseResult parsed = Json::parse(operation.responseData());
            // A body that is not JSON, or not a JSON object, gives an empty map, so the original
            // transport error is passed on unchanged.
            const QVariantMap answer = parsed.ok() ? parsed.value.toMap() : QVariantMap();
            const QVariant code = answer.value(QStringLiteral("error"));
            // The code must be a non-empty string. A numeric or empty "error" falls through to the
            // plain error.
            if (code.metaType() == QMetaType::fromType<QString>() && !code.toString().isEmpty()) {
                NetworkError refusal = self->answerError(code.toString(), answer);
                // The failing request and response are carried over, so a caller can still see the
                // HTTP status on the refusal.
                if (const URLRequest *request = error.failingURLRequest())
                    refusal.setFailingURLRequest(*request);
                if (const URLResponse *response = error.failingURLResponse())
                    refusal.setFailingURLResponse(*response);
                failure(refusal);
                return;
            }
            failure(error);
        });
    // The body holds the client's secret and the grant (a password, a refresh token): a
    // redirect that would send it on to another origin is not followed, and fails as a
    // redirect answer does.
    operation->setRedirectResponseBlock([](ZVBRAFURLConnectionOperation &redirected, const URLRequest &proposed,
                                           const URLResponse &) -> std::optional<URLRequest> {
        // A redirect within the same credential origin is followed with the proposed request as it
        // stands.
        if (credentialOrigin(proposed.url()) != credentialOrigin(redirected.request().url()))
            return std::nullopt;
        return proposed;
    });
    // Enqueued only after the redirect block is set, so the block is in place before any redirect
    // can arrive.
    enqueueHTTPRequestOperation(operation);
}

void ZVBRAFOAuth2Client::setAuthorizationHeaderWithToken(const QString &token)
{
    // A bare token is always treated as a bearer token.
    setAuthorizationHeaderWithToken(token, QStringLiteral("Bearer"));
}

void ZVBRAFOAuth2Client::setAuthorizationHeaderWithCredential(const ZVBRAFOAuthCredential &credential)
{
    // The credential's own token type decides whether anything is set. A non-bearer type leaves
    // the existing header as it is.
    setAuthorizationHeaderWithToken(credential.accessToken(), credential.tokenType());
}

void ZVBRAFOAuth2Client::setAuthorizationHeaderWithToken(const QString &token, const QString &type)
{
    // The type is compared lowercased, so "bearer" and "BEARER" both match. The header prefix is
    // always written as "Bearer ".
    if (type.toLower() == QLatin1String("bearer"))
        setDefaultHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(token));
}

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFOAuth2Client::copy() const
{
    auto client = clientWithBaseURL(baseURL(), m_clientID, m_secret);
    // Builds a fresh client from the base URL, ID and secret, then copies the base client's
    // properties onto it.
    copyPropertiesTo(*client);
    return client;
}
