// A credential goes only to the origin (scheme, host and port) it was given for: a redirect
// to another origin is followed without it, one within the origin keeps it.
#include "ZVBRAFHTTPClient.h"
#include "ZVBRAFOAuth1Client.h"
#include "ZVBRAFOAuth2Client.h"
#include "ZVBRAFOAuthCredential.h"
#include "ZVBRAFNetworking.h"
#include "URLCache.h"

#include "HttpTestSupport.h"
#include "LocalHttpServer.h"

#include <QSslSocket>
#include <gtest/gtest.h>

namespace {

// Where the redirect leads; EarlierOrigin is a port on which a previous server was already given a
// different credential through the shared transport.
enum class Target { SameOrigin, OtherHost, OtherPort, OtherScheme, EarlierOrigin };
const Target allTargets[] = {Target::SameOrigin, Target::OtherHost, Target::OtherPort, Target::OtherScheme,
                             Target::EarlierOrigin};

const char *targetName(Target target)
{
    switch (target) {
    case Target::SameOrigin:
        return "same origin";
    case Target::OtherHost:
        return "other host";
    case Target::OtherPort:
        return "other port";
    case Target::OtherScheme:
        return "other scheme";
    case Target::EarlierOrigin:
        return "a port the transport was given another credential for earlier";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// A server on the port an earlier one had, when the transport the clients share was given a
// credential of its own for that one: a password in the address. None when the port is
// taken meanwhile.
std::unique_ptr<LocalHttpServer> serverOnASignedInPort()
{
    // Filled from the earlier server before that server is destroyed at the end of the block,
    // which frees the port for the heir.
    quint16 port = 0;
    {
        LocalHttpServer earlier;
        // Requests without Authorization get a 401 with a Basic challenge, so the client has to
        // answer it with the credential from the address.
        earlier.setHandler([](const RecordedRequest &request) {
            if (!request.header("Authorization").isEmpty())
                return CannedResponse::text("welcome");
            CannedResponse refusal = CannedResponse::text("who?", "text/plain", 401);
            refusal.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"shop\"")});
            return refusal;
        });
        QUrl url = earlier.baseUrl().resolved(QUrl("api/"));
        url.setUserName("ann");
        url.setPassword("earlier");
        auto client = ZVBRAFHTTPClient::clientWithBaseURL(url);
        client->setAllowsInvalidSSLCertificate(true);
        bool succeeded = false;
        bool failed = false;
        client->getPath("before", QVariant(), [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
                        [&](ZVBRAFHTTPRequestOperation &, const NetworkError &) { failed = true; });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(waitUntil([&]() { return succeeded || failed; }));
        EXPECT_TRUE(succeeded) << "the earlier server took the credential";
        port = earlier.port();
    }
    // The heir listens on the freed port with no certificate or key.
    auto heir = std::make_unique<LocalHttpServer>(
        LocalHttpServer::Listening{QHostAddress(QHostAddress::LocalHost), port, {}, {}});
    // The port may have been taken between the two servers; the caller asserts on the null result.
    if (!heir->isListening())
        return nullptr;
    return heir;
}

// The first server, speaking HTTP and HTTPS on one port, and the servers a redirect may lead
// to: the same port on another loopback address, another port on the same address (new to
// the transport, or with the port of an earlier server it has a credential for).
struct Servers
{
    // Members are initialised in declaration order, so origin is listening and has its port before
    // otherHost reads origin.port().
    LocalHttpServer origin{LocalHttpServer::Listening{
        QHostAddress(QHostAddress::LocalHost), 0, {httpFixture("server.pem")}, httpFixture("server.key")}};
    // Same port on another loopback address, so only the host differs from the origin.
    LocalHttpServer otherHost{LocalHttpServer::Listening{QHostAddress(QStringLiteral("127.0.0.2")), origin.port(), {}, {}}};
    // A default server on a port of its own, so only the port differs.
    LocalHttpServer otherPort;
    std::unique_ptr<LocalHttpServer> earlier;

    QUrl start() const { return origin.baseUrl(QStringLiteral("http")).resolved(QUrl("api/")); }
    // Where the first server sends the client, and who answers there.
    QUrl landing(Target target) const
    {
        switch (target) {
        case Target::SameOrigin:
            return origin.baseUrl(QStringLiteral("http")).resolved(QUrl("api/landing"));
        case Target::OtherHost:
            return otherHost.baseUrl().resolved(QUrl("api/landing"));
        case Target::OtherPort:
            return otherPort.baseUrl().resolved(QUrl("api/landing"));
        case Target::OtherScheme:
            return origin.baseUrl(QStringLiteral("https")).resolved(QUrl("api/landing"));
        case Target::EarlierOrigin:
            // An empty URL when no earlier server was made.
            return earlier ? earlier->baseUrl().resolved(QUrl("api/landing")) : QUrl();
        }
        return QUrl();
    }
    LocalHttpServer &landingServer(Target target)
    {
        switch (target) {
        case Target::OtherHost:
            return otherHost;
        case Target::OtherPort:
            return otherPort;
        case Target::EarlierOrigin:
            // SameOrigin and OtherScheme fall to origin, which serves both schemes on its port;
            // EarlierOrigin falls back to otherPort when no earlier server exists.
            return earlier ? *earlier : otherPort;
        default:
            return origin;
        }
    }

    // Every server asks for a credential when none comes; the first one sends a client that
    // brings one on to `landing` with `status`.
    void answer(int status, const QUrl &landing)
    {
        // earlier.get() is null unless an earlier server was made, hence the skip.
        for (LocalHttpServer *server : {&origin, &otherHost, &otherPort, earlier.get()}) {
            if (!server)
                continue;
            // status and landing are captured by value because the handler is called long after
            // this function returns. Any server given no Authorization answers 401, so a landing
            // request that arrives without the credential ends in failure.
            server->setHandler([status, landing](const RecordedRequest &request) {
                if (request.header("Authorization").isEmpty()) {
                    CannedResponse refusal = CannedResponse::text("who?", "text/plain", 401);
                    refusal.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"shop\"")});
                    return refusal;
                }
                if (request.path() == "/api/start") {
                    CannedResponse moved = CannedResponse::text("moved", "text/plain", status);
                    moved.headers.append({QByteArray("Location"), landing.toEncoded()});
                    return moved;
                }
                return CannedResponse::text("landed");
            });
        }
    }
};

// The Authorization headers sent for the landing page.
QList<QByteArray> credentialsAtLanding(const LocalHttpServer &server)
{
    // A request without the header adds an empty entry, so the list also counts landing requests
    // that carried no credential.
    QList<QByteArray> sent;
    for (const RecordedRequest &request : server.requests) {
        if (request.path() == "/api/landing")
            sent.append(request.header("Authorization"));
    }
    return sent;
}

} // namespace

// The exact case: a bearer token, a 302 to another port.
TEST(HTTPClient, ABearerTokenIsNotSentOnToAnotherServer)
{
    LocalHttpServer api;
    LocalHttpServer elsewhere;
    CannedResponse moved = CannedResponse::text("moved", "text/plain", 302);
    moved.headers.append({QByteArray("Location"), elsewhere.baseUrl().resolved(QUrl("collect")).toEncoded()});
    api.route("/api/items", moved);
    elsewhere.route("/collect", CannedResponse::text("thanks"));
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(api.baseUrl().resolved(QUrl("api")));
    client->setDefaultHeader("Authorization", "Bearer s3cret-t0ken");
    bool done = false;
    client->getPath("items", QVariant(), [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { done = true; },
                    [&](ZVBRAFHTTPRequestOperation &, const NetworkError &) { done = true; });
    ASSERT_TRUE(waitUntil([&]() { return done; }));
    // Exactly one request at the first server: the redirect must not loop back to it.
    ASSERT_EQ(api.requests.size(), 1);
    EXPECT_EQ(api.requests.first().header("Authorization"), "Bearer s3cret-t0ken");
    ASSERT_EQ(elsewhere.requests.size(), 1) << "the redirect is followed";
    // The header is printed on failure so a leaked token shows in the output.
    EXPECT_TRUE(elsewhere.requests.first().header("Authorization").isEmpty())
        << elsewhere.requests.first().header("Authorization").toStdString();
}

// Each way a client is given a credential, over the redirect codes and the origins a redirect
// may lead to.
TEST(HTTPClient, ACredentialFollowsARedirectOnlyWithinItsOrigin)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    using ClientMaker = std::function<std::shared_ptr<ZVBRAFHTTPClient>(const QUrl &)>;
    const struct
    {
        const char *name;
        ClientMaker make;
    } kinds[] = {
        {"a bearer token header",
         [](const QUrl &url) {
             auto client = ZVBRAFHTTPClient::clientWithBaseURL(url);
             client->setDefaultHeader("Authorization", "Bearer t0ken");
             return client;
         }},
        {"an OAuth 2 credential",
         [](const QUrl &url) -> std::shared_ptr<ZVBRAFHTTPClient> {
             auto client = ZVBRAFOAuth2Client::clientWithBaseURL(url, "app", "sesame");
             client->setAuthorizationHeaderWithCredential(ZVBRAFOAuthCredential("t0ken", "bearer"));
             return client;
         }},
        {"an OAuth 1 access token",
         [](const QUrl &url) -> std::shared_ptr<ZVBRAFHTTPClient> {
             auto client = ZVBRAFOAuth1Client::clientWithBaseURL(url, "app", "sesame");
             client->setAccessToken(ZVBRAFOAuth1Token("t0ken", "s3cret"));
             return client;
         }},
        {"a basic header",
         [](const QUrl &url) {
             auto client = ZVBRAFHTTPClient::clientWithBaseURL(url);
             client->setAuthorizationHeaderWithUsername("ann", "secret");
             return client;
         }},
        {"a password in the address",
         [](const QUrl &url) {
             QUrl withPassword = url;
             withPassword.setUserName("ann");
             withPassword.setPassword("secret");
             return ZVBRAFHTTPClient::clientWithBaseURL(withPassword);
         }},
        {"the client's credential",
         [](const QUrl &url) {
             auto client = ZVBRAFHTTPClient::clientWithBaseURL(url);
             client->setDefaultCredential(URLCredential("ann", "secret"));
             return client;
         }},
    };
    for (const auto &kind : kinds) {
        // Six kinds, five redirect codes and five targets make 150 runs, each with newly built
        // servers.
        for (const int status : {301, 302, 303, 307, 308}) {
            for (const Target target : allTargets) {
                const std::string name = std::string(kind.name) + ", " + std::to_string(status) + " to "
                    + targetName(target);
                // Servers of their own each time, on ports no earlier server had: a transport
                // remembers a password that worked.
                Servers servers;
                // The second loopback address may not be bindable on every machine; the message
                // reports the address and port that were tried.
                ASSERT_TRUE(servers.otherHost.isListening()) << "127.0.0.2 port " << servers.origin.port();
                if (target == Target::EarlierOrigin) {
                    servers.earlier = serverOnASignedInPort();
                    ASSERT_TRUE(servers.earlier) << name << ": the earlier server's port was taken meanwhile";
                }
                // Called after earlier is set, so the earlier server gets the same handler as the
                // others.
                servers.answer(status, servers.landing(target));
                auto client = kind.make(servers.start());
                // The HTTPS side's certificate is self-signed.
                client->setAllowsInvalidSSLCertificate(true);
                bool succeeded = false;
                bool failed = false;
                client->getPath("start", QVariant(),
                                [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
                                [&](ZVBRAFHTTPRequestOperation &, const NetworkError &) { failed = true; });
                ASSERT_TRUE(waitUntil([&]() { return succeeded || failed; })) << name;

                // Takes the last authenticated /api/start request, since kinds that answer a 401
                // challenge first send the request without Authorization.
                QByteArray given;
                for (const RecordedRequest &request : servers.origin.requests) {
                    if (request.path() == "/api/start" && !request.header("Authorization").isEmpty())
                        given = request.header("Authorization");
                }
                ASSERT_FALSE(given.isEmpty()) << name << ": the first server was given the credential";
                const QList<QByteArray> sent = credentialsAtLanding(servers.landingServer(target));
                ASSERT_FALSE(sent.isEmpty()) << name << ": the redirect is followed";
                // Within the origin, the same header must reach the landing page and the answer
                // must stay out of the shared cache.
                if (target == Target::SameOrigin) {
                    EXPECT_TRUE(sent.contains(given)) << name << ": kept within the origin";
                    EXPECT_TRUE(succeeded) << name;
                    EXPECT_FALSE(URLCache::sharedURLCache().cachedResponseForRequest(URLRequest(servers.landing(target))))
                        << name << ": an answer given to a credential stays out of the shared cache";
                } else if (target == Target::EarlierOrigin) {
                    // The transport may answer for the port with the credential it was given
                    // for it, never with this one.
                    const QByteArray earlier = "Basic " + QByteArray("ann:earlier").toBase64();
                    for (const QByteArray &header : sent)
                        EXPECT_TRUE(header.isEmpty() || header == earlier) << name << ": " << header.toStdString();
                    // The earlier server accepts any Authorization, so the request succeeds
                    // exactly when the transport offered the earlier credential.
                    EXPECT_EQ(succeeded, sent.contains(earlier))
                        << name << ": the server's answer to its own credential, or its refusal";
                } else {
                    // Every landing request must carry no Authorization, and the landing server's
                    // 401 must end the request in failure.
                    EXPECT_EQ(sent, QList<QByteArray>(sent.size(), QByteArray())) << name << ": " << sent.first().toStdString();
                    EXPECT_TRUE(failed) << name << ": the other server's refusal is the answer";
                }
            }
        }
    }
}

// A redirect block is offered the request to follow with: it holds no credential of the first
// origin when it leads to another.
TEST(URLConnectionOperation, TheProposedRedirectHoldsTheCredentialOnlyWithinItsOrigin)
{
    // EarlierOrigin is left out because no earlier server is made here.
    for (const Target target : {Target::SameOrigin, Target::OtherHost, Target::OtherPort, Target::OtherScheme}) {
        Servers servers;
        servers.answer(307, servers.landing(target));
        QUrl url = servers.start().resolved(QUrl("start"));
        url.setUserName("ann");
        url.setPassword("secret");
        URLRequest request(url);
        request.setValue(QStringLiteral("Bearer t0ken"), QStringLiteral("Authorization"));
        request.setValue(QStringLiteral("session=s3cret"), QStringLiteral("Cookie"));
        request.setValue(QStringLiteral("kept"), QStringLiteral("X-Other"));
        // The URL's user info and the Authorization header both pass the first server's check,
        // which only requires Authorization to be present, so the 307 is sent.
        auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(request);
        std::optional<URLRequest> proposed;
        // The block only records the offered request; what the test checks is what was offered,
        // not what happens after the block returns.
        operation->setRedirectResponseBlock([&](ZVBRAFURLConnectionOperation &, const URLRequest &offered,
                                                const URLResponse &) -> std::optional<URLRequest> {
            proposed = offered;
            return std::nullopt;
        });
        operation->start();
        ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); })) << targetName(target);
        ASSERT_TRUE(proposed.has_value()) << targetName(target);
        const bool same = target == Target::SameOrigin;
        // User info is removed before comparing, so only the address of the landing is checked.
        EXPECT_EQ(proposed->url().adjusted(QUrl::RemoveUserInfo), servers.landing(target)) << targetName(target);
        // User info, Authorization and Cookie survive only within the origin, while X-Other is
        // kept everywhere, so only credential-bearing parts are stripped.
        EXPECT_EQ(proposed->url().userInfo(), same ? QStringLiteral("ann:secret") : QString()) << targetName(target);
        EXPECT_EQ(proposed->valueForHTTPHeaderField(QStringLiteral("Authorization")),
                  same ? QStringLiteral("Bearer t0ken") : QString())
            << targetName(target);
        EXPECT_EQ(proposed->valueForHTTPHeaderField(QStringLiteral("Cookie")),
                  same ? QStringLiteral("session=s3cret") : QString())
            << targetName(target);
        EXPECT_EQ(proposed->valueForHTTPHeaderField(QStringLiteral("X-Other")), QStringLiteral("kept")) << targetName(target);
    }
}
