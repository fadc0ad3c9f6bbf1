/*
 * Exercises the OAuth 2 client against a local HTTP server: the password, refresh,
 * client-credentials and authorisation-code grants POST form bodies, and JSON answers become
 * credentials with an expiry taken from FakeClock. Only bearer token types set the default
 * "Bearer" Authorization header. Error answers map to NetworkError values that carry the reason
 * and the response. Token requests follow redirects only within their origin. Credentials describe
 * and archive themselves. A token holding a line break makes the later requests it would sign
 * fail. Result gathers whichever callback fires first, and formOf decodes a recorded form body for
 * whole-map comparisons.
 */
#include "ZVBRAFOAuth2Client.h"
#include "ZVBRAFNetworking.h"

#include "FakeClock.h"
#include "HttpTestSupport.h"
#include "Json.h"
#include "LocalHttpServer.h"

#include <QUrlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Holds one outcome per grant; done() becomes true once either the credential or the error has
// been set.
struct Result
{
    std::optional<ZVBRAFOAuthCredential> credential;
    std::optional<NetworkError> error;
    bool done() const { return credential || error; }
};

// FullyDecoded returns percent-escaped values as plain text. A repeated name keeps its last value.
QVariantMap formOf(const QByteArray &body)
{
    QVariantMap fields;
    for (const auto &item : QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    return fields;
}

} // namespace

TEST(OAuth2, GrantsPostTheirFieldsAndSetTheBearerHeader)
{
    FakeClock clock;
    LocalHttpServer server;
    QByteArray answer;
    int status = 200;
    // The handler reads answer and status by reference, so each step sets them before starting its
    // grant.
    server.setHandler([&](const RecordedRequest &) { return CannedResponse::text(answer, "application/json", status); });
    // The base path "api" has no trailing slash, yet requests for "token" are expected at
    // /api/token.
    auto client = ZVBRAFOAuth2Client::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")), "app", "sesame");
    // The provider identifier is the base URL's host.
    EXPECT_EQ(client->serviceProviderIdentifier(), "127.0.0.1");
    EXPECT_EQ(client->registeredHTTPOperationClassNames(), QStringList({"ZVBRAFJSONRequestOperation"}));

    // The Result lives in a shared_ptr captured by the callbacks, so a callback firing after
    // waitUntil gives up still writes to live memory.
    const auto run = [&](const std::function<void(ZVBRAFOAuth2Client::CredentialSuccess,
                                                  ZVBRAFOAuth2Client::CredentialFailure)> &start) {
        auto result = std::make_shared<Result>();
        start([result](const ZVBRAFOAuthCredential &c) { result->credential = c; },
              [result](const NetworkError &e) { result->error = e; });
        waitUntil([&]() { return result->done(); });
        return *result;
    };

    // expires_in 3600 with the fake clock gives an expiration of the clock's start plus 3600
    // seconds.
    answer = R"({"access_token":"A1","token_type":"bearer","refresh_token":"R1","expires_in":3600})";
    const Result password = run([&](auto s, auto f) {
        client->authenticateUsingOAuthWithPath("token", "ann", "pw", "read", s, f);
    });
    ASSERT_TRUE(password.credential.has_value());
    EXPECT_EQ(password.credential->accessToken(), "A1");
    EXPECT_EQ(password.credential->refreshToken(), "R1");
    EXPECT_EQ(password.credential->expiration(), FakeClock::defaultStart().addSecs(3600));
    EXPECT_FALSE(password.credential->isExpired());
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Bearer A1");
    const RecordedRequest &sent = server.requests.last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path(), "/api/token");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    // The client ID and secret travel in the form body beside the grant fields.
    EXPECT_EQ(formOf(sent.body), QVariantMap({{"grant_type", "password"}, {"username", "ann"}, {"password", "pw"},
                                              {"scope", "read"}, {"client_id", "app"}, {"client_secret", "sesame"}}));
    // One second past the expiry, the credential reports itself expired.
    clock.advanceSeconds(3601);
    EXPECT_TRUE(password.credential->isExpired());

    // The answer holds no refresh_token and no expires_in: the credential keeps the refresh token
    // that was sent and never expires.
    answer = R"({"access_token":"A2","token_type":"Bearer"})";
    const Result refreshed = run([&](auto s, auto f) {
        client->authenticateUsingOAuthWithPathRefreshToken("token", "R1", s, f);
    });
    ASSERT_TRUE(refreshed.credential.has_value());
    EXPECT_EQ(refreshed.credential->refreshToken(), "R1") << "a refresh keeps the token it sent";
    EXPECT_EQ(refreshed.credential->expiration(), ZVBRAFOAuthCredential::distantFuture());
    EXPECT_FALSE(refreshed.credential->isExpired());
    EXPECT_EQ(formOf(server.requests.last().body).value("grant_type"), "refresh_token");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Bearer A2");

    // JSON nulls for refresh_token and expires_in are accepted. The "mac" type leaves the earlier
    // Bearer header in place. A null scope is left out of the body.
    answer = R"({"access_token":"A3","token_type":"mac","refresh_token":null,"expires_in":null})";
    const Result mac = run([&](auto s, auto f) { client->authenticateUsingOAuthWithPathScope("token", QString(), s, f); });
    ASSERT_TRUE(mac.credential.has_value());
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Bearer A2") << "other token types leave the header";
    EXPECT_EQ(formOf(server.requests.last().body),
              QVariantMap({{"grant_type", "client_credentials"}, {"client_id", "app"}, {"client_secret", "sesame"}}));

    // expires_in given as the string "60" is still read as seconds, counted from now, after the
    // 3601-second advance.
    answer = R"({"access_token":"A4","token_type":"BEARER","expires_in":"60"})";
    const Result code = run([&](auto s, auto f) {
        // The authorisation-code grant sends the redirect URI in the form body.
        client->authenticateUsingOAuthWithPath("token", "c0de", "vendamo://cb", s, f);
    });
    ASSERT_TRUE(code.credential.has_value());
    EXPECT_EQ(code.credential->expiration(), clock.now().addSecs(60));
    EXPECT_EQ(formOf(server.requests.last().body).value("redirect_uri"), "vendamo://cb");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Bearer A4");
}

// Each error answer fails the grant with a description, the OAuth "error" code where one exists,
// and the HTTP response where a status was set.
TEST(OAuth2, RefusalsFailWithAReason)
{
    LocalHttpServer server;
    server.route("/refused", CannedResponse::text(R"({"error":"invalid_grant","error_description":"Bad password"})",
                                                  "application/json"));
    server.route("/denied", CannedResponse::text(R"({"error":"invalid_client"})", "application/json", 401));
    server.route("/revoked", CannedResponse::text(R"({"error":"invalid_grant","error_description":"Token revoked"})",
                                                  "application/json", 400));
    server.route("/broken", CannedResponse::text("Bad Gateway", "text/plain", 502));
    server.route("/tokenless", CannedResponse::text(R"({"token_type":"bearer"})", "application/json"));
    server.route("/garbled", CannedResponse::text("{", "application/json"));
    // Without a client secret, the form must not contain a client_secret field.
    auto client = ZVBRAFOAuth2Client::clientWithBaseURL(server.baseUrl(), "app");
    const struct
    {
        const char *path;
        int code;
        const char *description;
        const char *oauthError; // the answer's "error", handed on
        int status;
    } cases[] = {
        {"refused", URLErrorBadServerResponse, "Bad password", "invalid_grant", 0},
        // Refusals answered with 400 or 401 say why, as a 200 does.
        {"denied", URLErrorBadServerResponse, "invalid_client", "invalid_client", 401},
        {"revoked", URLErrorBadServerResponse, "Token revoked", "invalid_grant", 400},
        {"broken", URLErrorBadServerResponse, "Expected status code in (200-299), got 502", nullptr, 502},
        {"tokenless", URLErrorBadServerResponse, "The token answer holds no access token.", nullptr, 0},
        {"garbled", 3840, nullptr, nullptr, 0},
    };
    // Each case uses a fresh pair of outcome variables, and the case path is attached to every
    // failure message.
    for (const auto &c : cases) {
        std::optional<NetworkError> error;
        bool succeeded = false;
        client->authenticateUsingOAuthWithPathScope(
            c.path, QString(), [&](const ZVBRAFOAuthCredential &) { succeeded = true; },
            [&](const NetworkError &e) { error = e; });
        ASSERT_TRUE(waitUntil([&]() { return succeeded || error.has_value(); })) << c.path;
        ASSERT_TRUE(error.has_value()) << c.path;
        EXPECT_EQ(error->code(), c.code) << c.path;
        if (c.description) {
            EXPECT_EQ(error->localizedDescription(), c.description) << c.path;
        }
        // A null oauthError becomes an empty QString, which matches a missing "error" entry.
        EXPECT_EQ(error->userInfo().value("error").toString(), QString::fromLatin1(c.oauthError)) << c.path;
        if (c.status) {
            ASSERT_NE(error->failingURLResponse(), nullptr) << c.path;
            EXPECT_EQ(error->failingURLResponse()->statusCode(), c.status) << c.path;
        }
        EXPECT_FALSE(formOf(server.requests.last().body).contains("client_secret")) << "no secret, none sent";
    }
    // No failed grant may set the Authorization header.
    EXPECT_TRUE(client->defaultValueForHeader("Authorization").isNull());
    // An empty client ID is refused at construction.
    EXPECT_THROW(ZVBRAFOAuth2Client(QUrl("http://h/"), QString()), std::invalid_argument);
}

// The token request's body holds the password and the client's secret: a redirect sends it on
// within the server's origin only.
TEST(OAuth2, TheTokenRequestFollowsARedirectOnlyWithinItsOrigin)
{
    // 307 and 308 both keep the method and the body on redirect, so both would resend the
    // password.
    for (const int status : {307, 308}) {
        for (const bool sameOrigin : {true, false}) {
            const std::string name = std::to_string(status) + (sameOrigin ? " within the origin" : " to another port");
            LocalHttpServer server;
            LocalHttpServer elsewhere;
            // The second server listens on another port, which makes it another origin while
            // staying local.
            const LocalHttpServer &target = sameOrigin ? server : elsewhere;
            CannedResponse moved = CannedResponse::text("moved", "text/plain", status);
            // The Location is an absolute URL, so only its origin differs between the two cases.
            moved.headers.append({QByteArray("Location"), target.baseUrl().resolved(QUrl("moved/token")).toEncoded()});
            server.route("/token", moved);
            const CannedResponse issued = CannedResponse::text(R"({"access_token":"A1","token_type":"bearer"})", "application/json");
            server.route("/moved/token", issued);
            elsewhere.route("/moved/token", issued);
            auto client = ZVBRAFOAuth2Client::clientWithBaseURL(server.baseUrl(), "app", "sesame");
            std::optional<NetworkError> error;
            bool succeeded = false;
            client->authenticateUsingOAuthWithPath(
                "token", "ann", "secret", QString(), [&](const ZVBRAFOAuthCredential &) { succeeded = true; },
                [&](const NetworkError &e) { error = e; });
            ASSERT_TRUE(waitUntil([&]() { return succeeded || error.has_value(); })) << name;
            if (sameOrigin) {
                EXPECT_TRUE(succeeded) << name;
                // Within the origin, the redirected request reaches the same server with the
                // password intact.
                ASSERT_EQ(server.requests.size(), 2) << name;
                EXPECT_EQ(formOf(server.requests.last().body).value("password"), "secret") << name;
                continue;
            }
            // Across origins, the other server must receive nothing; if it did, its body is
            // printed to show what leaked.
            EXPECT_TRUE(elsewhere.requests.isEmpty()) << name << ": " << elsewhere.requests.value(0).body.toStdString();
            ASSERT_TRUE(error.has_value()) << name;
            EXPECT_EQ(error->code(), URLErrorBadServerResponse) << name;
            // A refused redirect fails the grant without setting the Authorization header.
            EXPECT_TRUE(client->defaultValueForHeader("Authorization").isNull()) << name;
        }
    }
}

// The token type is compared case-insensitively, and an empty type does not count as bearer.
TEST(OAuth2, TheBearerHeaderOnlyForBearerTokens)
{
    auto client = ZVBRAFOAuth2Client::clientWithBaseURL(QUrl("http://h/"), "app");
    const struct
    {
        const char *type;
        bool sets;
    } cases[] = {{"bearer", true}, {"Bearer", true}, {"BEARER", true}, {"mac", false}, {"", false}};
    for (const auto &c : cases) {
        // The header is cleared first, so a header left by the previous case cannot hide a case
        // that should leave it unset.
        client->clearAuthorizationHeader();
        client->setAuthorizationHeaderWithToken("T", c.type);
        EXPECT_EQ(client->defaultValueForHeader("Authorization").isNull(), !c.sets) << c.type;
    }
    // Without a type argument, the token is treated as bearer.
    client->setAuthorizationHeaderWithToken("plain");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Bearer plain");
}

TEST(OAuth2, CredentialsDescribeAndArchiveThemselves)
{
    ZVBRAFOAuthCredential credential("A", "bearer");
    credential.setRefreshToken("R", QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC));
    // The expiration is written in ISO form with a 'Z' suffix for UTC.
    EXPECT_EQ(credential.description(),
              "<ZVBRAFOAuthCredential accessToken:\"A\" tokenType:\"bearer\" refreshToken:\"R\" "
              "expiration:\"2030-05-06T07:08:09Z\">");
    // The round trip through archived data must restore every archived field.
    const auto back = ZVBRAFOAuthCredential::fromArchivedData(credential.archivedData());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->archive(), credential.archive());
    // An invalid expiration is refused.
    EXPECT_THROW(credential.setRefreshToken("R", QDateTime()), std::invalid_argument);
}

// A token from the server's answer goes into a header of every later request. One holding a
// line break would end that header and start others of the server's choosing: such a request
// fails with the reason, and nothing of it is sent.
TEST(OAuth2, ATokenHoldingALineBreakFailsTheRequestsItWouldSign)
{
    LocalHttpServer server;
    // The token answer's access token holds CRLF followed by a header line. Any other path would
    // return data if a request reached it.
    server.setHandler([&](const RecordedRequest &request) {
        if (request.path() == "/api/token")
            return CannedResponse::text(R"({"access_token":"A1\r\nX-Injected: yes","token_type":"bearer"})",
                                        "application/json");
        return CannedResponse::text("private data");
    });
    auto client = ZVBRAFOAuth2Client::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")), "app", "sesame");
    Result result;
    client->authenticateUsingOAuthWithPathScope(
        "token", "read", [&](const ZVBRAFOAuthCredential &c) { result.credential = c; },
        [&](const NetworkError &e) { result.error = e; });
    // Only the grant's completion matters here; what is checked is the request that follows.
    ASSERT_TRUE(waitUntil([&]() { return result.done(); }));

    bool succeeded = false;
    std::optional<NetworkError> failure;
    client->getPath(
        "records", QVariant(), [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
        [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) { failure = error; });
    ASSERT_TRUE(waitUntil([&]() { return succeeded || failure.has_value(); }));
    // No recorded request may be for /api/records, and none may carry the injected header.
    for (const RecordedRequest &request : server.requests) {
        EXPECT_NE(request.path(), "/api/records") << "sent";
        EXPECT_TRUE(request.header("X-Injected").isEmpty()) << "a header of the server's making";
    }
    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(failure.has_value());
    // The request fails before sending, and its description names the Authorization header.
    EXPECT_EQ(failure->domain(), NSURLErrorDomain);
    EXPECT_TRUE(failure->localizedDescription().contains("Authorization")) << failure->localizedDescription().toStdString();
}
