/*
 * Exercises the OAuth 1.0 client: signature base strings and HMAC-SHA1 or plaintext signatures
 * computed from fixed inputs, the Authorization header built around them, where requests put their
 * parameters, tokens read from form-encoded answers, the three-legged flow against a local HTTP
 * server, and archiving and copying the client. Most tests split a sent header back into fields
 * with headerFields and compare its signature with one the client recomputes from the parameters
 * the server would see. FakeClock pins timestamps and expiry times. Posted launch-URL
 * notifications stand in for the browser returning to the app, and waitUntil spins the event loop
 * until the asynchronous callbacks have fired.
 */
#include "ZVBRAFOAuth1Client.h"
#include "ZVBRAFNetworking.h"

#include "FakeClock.h"
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "NotificationCenter.h"
#include "ScriptedInteraction.h"

#include <QRegularExpression>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A fixed consumer key and secret. The base URL ends in a slash, so relative paths such as
// "photos" resolve beneath it rather than replacing its last segment.
std::shared_ptr<ZVBRAFOAuth1Client> photosClient()
{
    return ZVBRAFOAuth1Client::clientWithBaseURL(QUrl("http://photos.example.net/"), "dpf43f3p2l4k3l03",
                                                 "kd24iq12o263ja94");
}

QVariantMap headerFields(const QString &header)
{
    QVariantMap fields;
    // The scheme prefix is six characters long, which is why mid(6) below starts the field list.
    EXPECT_TRUE(header.startsWith("OAuth ")) << header.toStdString();
    // Fields are expected to be separated by exactly ", " and written as name="value"; a value
    // holding ", " would be split wrongly, and the tests avoid such values.
    for (const QString &field : header.mid(6).split(", ")) {
        const int equals = field.indexOf('=');
        // The value starts two characters past '=', skipping '=' and the opening quote, and
        // chopped(1) drops the closing quote. For example, realm="Photos" becomes realm → Photos.
        // Values stay percent-encoded as sent, and backslash escapes are not undone.
        fields.insert(field.left(equals), field.mid(equals + 2).chopped(1));
    }
    // QVariantMap orders its keys, so fields.keys() is alphabetical whatever order the header
    // used; the header's own order is checked separately where it matters.
    return fields;
}

} // namespace

// Known inputs with known outputs pin both the base string and the HMAC-SHA1 result, so any change
// in sorting, encoding or key building shows up here first.
TEST(OAuth1, SignsThePublishedExampleRequest)
{
    auto client = photosClient();
    const ZVBRAFOAuth1Token token("nnpp935s01sl7vtp", "pfsferu6ol9j7j98");
    const QVariantMap parameters{
        {"file", "vacation.jpg"},
        {"size", "original"},
        {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
        {"oauth_token", "nnpp935s01sl7vtp"},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", "137131202"},
        {"oauth_nonce", "chapoH"},
    };
    EXPECT_EQ(client->signatureBaseStringForMethod("GET", "photos", parameters),
              "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
              "%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202"
              "%26oauth_token%3Dnnpp935s01sl7vtp%26size%3Doriginal");
    // The key is the consumer secret and the token secret joined by '&'. The Base64 digest comes
    // back raw, not percent-encoded.
    EXPECT_EQ(client->OAuthSignatureForMethod("GET", "photos", parameters, token), "MdpQcU8iPSUjWoN/UDMsK2sui9I=");

    // A second known value, with oauth_version added and a new nonce and timestamp, shows that
    // oauth_version takes part in the signature.
    QVariantMap withVersion = parameters;
    withVersion.insert("oauth_version", "1.0");
    withVersion.insert("oauth_nonce", "kllo9940pd9333jh");
    withVersion.insert("oauth_timestamp", "1191242096");
    EXPECT_EQ(client->OAuthSignatureForMethod("GET", "photos", withVersion, token), "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
}

// Parameters written in the path are merged with the given ones, values are encoded twice, and
// "realm" stays out of the base string.
TEST(OAuth1, NormalisesParametersAsServersDo)
{
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(QUrl("http://example.com/"), "9djdj82h48djs9d2", "j49sk3j29djd");
    const QVariantMap parameters{
        {"c2", ""},
        {"a3", "2 q"},
        {"oauth_consumer_key", "9djdj82h48djs9d2"},
        {"oauth_token", "kkg2d1bg8f75shh5"},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", "137131201"},
        {"oauth_nonce", "7d8f3e4a"},
        {"realm", "Example"},
    };
    // The path query is stripped from the URL part and merged in. Duplicate names both stay and
    // sort by value: a3 "2 q" before a3 "a". As a trace, b5=%3D%253D decodes to "=%3D", is encoded
    // to %3D%253D, and the outer encoding gives %253D%25253D. "c%40" decodes to "c@" and ends as
    // c%2540. The empty c2 keeps its '='. realm is left out.
    EXPECT_EQ(client->signatureBaseStringForMethod("POST", "request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", parameters),
              "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D"
              "%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a"
              "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");

    // Each case signs GET "x" with only its own parameters, and the normalised part after the
    // fixed prefix is compared.
    const struct
    {
        const char *name;
        QVariantMap parameters;
        const char *normalised;
    } cases[] = {
        {"a name that is a prefix of another sorts first", {{"a1", "x"}, {"a", "y"}}, "a%3Dy%26a1%3Dx"},
        {"brackets are escaped twice", {{"user", QVariantMap{{"name", "Ann"}}}}, "user%255Bname%255D%3DAnn"},
        {"reserved characters", {{"q", "!*'()"}}, "q%3D%2521%252A%2527%2528%2529"},
        {"default port dropped", {}, ""},
    };
    // The case name is streamed into the failure message so a failing row is identifiable.
    for (const auto &c : cases) {
        const QString base = client->signatureBaseStringForMethod("GET", "x", c.parameters);
        EXPECT_EQ(base, QStringLiteral("GET&http%3A%2F%2Fexample.com%2Fx&") + c.normalised) << c.name;
    }
    // A query written in the path is form-encoded: "+" is a space there, "%2B" a plus.
    EXPECT_EQ(client->signatureBaseStringForMethod("GET", "x?q=a+b&p=1%2B1", {}),
              "GET&http%3A%2F%2Fexample.com%2Fx&p%3D1%252B1%26q%3Da%2520b");
    // A '+' given as a parameter value is encoded to %2B, then %252B by the outer encoding, unlike
    // a '+' typed in a path query.
    EXPECT_EQ(client->signatureBaseStringForMethod("GET", "x", {{"q", "a+b"}}),
              "GET&http%3A%2F%2Fexample.com%2Fx&q%3Da%252Bb")
        << "a plus in a parameter stays a plus";
    // The scheme and host are lower-cased, and the default port 80 is dropped from the URL part of
    // the base string.
    auto withPort = ZVBRAFOAuth1Client::clientWithBaseURL(QUrl("HTTP://Example.COM:80/"), "k", "s");
    EXPECT_TRUE(withPort->signatureBaseStringForMethod("GET", "x", {}).startsWith("GET&http%3A%2F%2Fexample.com%2Fx&"));
}

// A path with a fragment is signed over the parameters the server gets, as the same path
// without it is: they used to be left out, and the server refused the signature.
TEST(OAuth1, AFragmentInThePathLeavesTheSignedParametersAsSent)
{
    // The base URL's path ends in a slash, so "things" resolves to /api/things.
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(QUrl("http://example.com/api/"), "key", "secret");
    const QVariantMap parameters {{"x", "1"}, {"oauth_nonce", "n"}};
    // The fragment is not sent to the server, so it must neither add parameters nor change the URL
    // part of the base string.
    EXPECT_EQ(client->signatureBaseStringForMethod("GET", "things#frag", parameters),
              client->signatureBaseStringForMethod("GET", "things", parameters));
}

// With plaintext signing, the signature is the key itself: the encoded consumer secret, '&', and
// the encoded token secret, without hashing.
TEST(OAuth1, PlaintextSignsWithTheKeyItself)
{
    auto client = photosClient();
    client->setSignatureMethod(ZVBRAFOAuth1Client::PlainTextSignatureMethod);
    // Without a token, the token-secret half is empty, but the '&' separator stays.
    EXPECT_EQ(client->OAuthSignatureForMethod("GET", "x", {}, std::nullopt), "kd24iq12o263ja94&");
    // The token secret "a&b" is encoded to a%26b, so only one bare '&' remains, as the separator.
    EXPECT_EQ(client->OAuthSignatureForMethod("GET", "x", {}, ZVBRAFOAuth1Token("t", "a&b")),
              "kd24iq12o263ja94&a%26b");
    // An enum value the client has no signing for yields an empty signature and omits
    // oauth_signature_method from the protocol parameters entirely.
    client->setSignatureMethod(ZVBRAFOAuth1Client::SignatureMethod(9));
    EXPECT_TRUE(client->OAuthSignatureForMethod("GET", "x", {}, std::nullopt).isEmpty());
    EXPECT_FALSE(client->OAuthParameters().contains("oauth_signature_method"));
}

TEST(OAuth1, TheHeaderCarriesTheProtocolFieldsSortedAndQuoted)
{
    // The fixed clock makes oauth_timestamp predictable: seconds since the epoch, here 1700000000.
    FakeClock clock(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    auto client = photosClient();
    client->setRealm("Photos");
    client->setAccessToken(ZVBRAFOAuth1Token("nnpp935s01sl7vtp", "pfsferu6ol9j7j98"));
    // "size" is signed but does not appear in the header: the field list below holds only protocol
    // fields and the realm.
    const QString header = client->authorizationHeaderForMethod("GET", "photos", {{"size", "original"}});
    const QVariantMap fields = headerFields(header);
    EXPECT_EQ(fields.keys(), QStringList({"oauth_consumer_key", "oauth_nonce", "oauth_signature",
                                          "oauth_signature_method", "oauth_timestamp", "oauth_token",
                                          "oauth_version", "realm"}));
    EXPECT_EQ(fields["oauth_timestamp"], "1700000000");
    EXPECT_EQ(fields["oauth_version"], "1.0");
    EXPECT_EQ(fields["realm"], "Photos");
    // The nonce is expected to look like a UUID without braces, in upper-case hex: 36 characters
    // of hex digits and hyphens.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}$").match(fields["oauth_nonce"].toString()).hasMatch());

    // The realm stays out of the signature: the same fields without it sign the same.
    QVariantMap signedFields{{"size", "original"}};
    // The signed set is rebuilt as the request parameters plus every header field except the
    // signature itself and the realm.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != "oauth_signature" && it.key() != "realm")
            signedFields.insert(it.key(), it.value());
    }
    // The other header fields are used still encoded; their values hold only characters that
    // encoding leaves unchanged.
    const QString expected = client->OAuthSignatureForMethod("GET", "photos", signedFields, client->accessToken());
    // The Base64 signature can contain '+', '/' and '=', which the header carries percent-encoded,
    // so it is decoded before comparing.
    EXPECT_EQ(QUrl::fromPercentEncoding(fields["oauth_signature"].toByteArray()), expected);
    // This checks the header's actual field order, which QVariantMap would hide: sorted by name,
    // so realm comes last.
    const QStringList order = header.mid(6).split(", ");
    EXPECT_TRUE(order.first().startsWith("oauth_consumer_key="));
    EXPECT_TRUE(order.last().startsWith("realm="));

    // The realm is a quoted string as written, not percent-escaped.
    client->setRealm(QStringLiteral("Photos Server \"2\" \\ Ann's"));
    const QString quoted = client->authorizationHeaderForMethod("GET", "photos", {});
    // Only '"' and '\' are backslash-escaped; the space and the apostrophe stay as written.
    EXPECT_TRUE(quoted.endsWith(QStringLiteral(", realm=\"Photos Server \\\"2\\\" \\\\ Ann's\""))) << quoted.toStdString();
}

// Requests sign over their query or form body plus the protocol fields, but not over a JSON body.
TEST(OAuth1, RequestsAreSignedOverTheirFormParametersOnly)
{
    auto client = photosClient();
    // An oauth_-prefixed entry given as a request parameter moves into the header, while plain
    // parameters stay in the query.
    const URLRequest get = client->requestWithMethod("GET", "photos", QVariantMap{{"size", "original"}, {"oauth_extra", "e"}});
    EXPECT_EQ(get.url().query(), "size=original") << "protocol fields travel in the header";
    EXPECT_EQ(headerFields(get.valueForHTTPHeaderField("Authorization")).value("oauth_extra"), "e");
    // Signed requests turn cookie handling off.
    EXPECT_FALSE(get.HTTPShouldHandleCookies());

    // Returns the signature as it appears in the header, still percent-encoded.
    const auto signatureOf = [&](const URLRequest &request) {
        return headerFields(request.valueForHTTPHeaderField("Authorization")).value("oauth_signature").toString();
    };
    // Recomputes the expected signature from the decoded header fields plus the given body
    // parameters. It signs with the path "upload" and no token, which matches only the upload
    // requests below. The result is encoded to match the header's form.
    const auto expectedSignature = [&](const URLRequest &request, const QVariantMap &signedParameters) {
        QVariantMap all = signedParameters;
        const QVariantMap fields = headerFields(request.valueForHTTPHeaderField("Authorization"));
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key() != "oauth_signature")
                all.insert(it.key(), QUrl::fromPercentEncoding(it.value().toByteArray()));
        }
        return QString::fromLatin1(QUrl::toPercentEncoding(
            client->OAuthSignatureForMethod(request.HTTPMethod(), "upload", all, std::nullopt)));
    };

    const QVariantMap body{{"title", "Beach"}};
    // A form-encoded POST body counts among the signed parameters.
    const URLRequest form = client->requestWithMethod("POST", "upload", body);
    EXPECT_EQ(signatureOf(form), expectedSignature(form, body));

    // With JSON encoding, the body is no longer form parameters, so the expected signature covers
    // the header fields alone.
    client->setParameterEncoding(ZVBRAFHTTPClient::AFJSONParameterEncoding);
    const URLRequest json = client->requestWithMethod("POST", "upload", body);
    EXPECT_EQ(signatureOf(json), expectedSignature(json, {})) << "a JSON body is not signed";
}

// Tokens are read from form-encoded answers: the required key and secret, an optional session,
// duration and renewal flag, and any other fields as userInfo.
TEST(OAuth1, TokensReadFromAnswers)
{
    // A fake clock makes oauth_token_duration produce an expiration relative to
    // FakeClock::defaultStart().
    FakeClock clock;
    // The recognised fields are consumed, and only "x" is left over for userInfo.
    const auto token = ZVBRAFOAuth1Token::fromQueryString("oauth_token=a&oauth_token_secret=b&x=1");
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->key(), "a");
    EXPECT_EQ(token->secret(), "b");
    EXPECT_FALSE(token->canBeRenewed());
    EXPECT_FALSE(token->expiration().isValid());
    EXPECT_FALSE(token->isExpired());
    EXPECT_EQ(token->userInfo(), QVariantMap({{"x", "1"}}));

    const struct
    {
        const char *text;
        bool renewable;
    } renewals[] = {{"TRUE", true}, {"true", true}, {"t", true}, {"false", false}, {"yes", false}};
    for (const auto &r : renewals) {
        const auto renewal = ZVBRAFOAuth1Token::fromQueryString(
            QStringLiteral("oauth_token=a&oauth_token_secret=b&oauth_token_renewable=%1").arg(r.text));
        EXPECT_EQ(renewal->canBeRenewed(), r.renewable) << r.text;
        EXPECT_TRUE(renewal->userInfo().isEmpty()) << r.text;
    }

    // The key is percent-decoded, so a%20b becomes "a b". The duration of 60 sets the expiration
    // 60 seconds after the clock's start.
    const auto timed = ZVBRAFOAuth1Token::fromQueryString(
        "oauth_token=a%20b&oauth_token_secret=s&oauth_session_handle=h&oauth_token_duration=60");
    EXPECT_EQ(timed->key(), "a b");
    EXPECT_EQ(timed->session(), "h");
    EXPECT_EQ(timed->expiration(), FakeClock::defaultStart().addSecs(60));
    // At 61 seconds past the start, the 60-second expiration has passed.
    clock.advanceSeconds(61);
    EXPECT_TRUE(timed->isExpired());

    // A duration far beyond any representable date still yields a valid, unexpired expiration,
    // rather than an invalid date or one in the past.
    const auto durable = ZVBRAFOAuth1Token::fromQueryString("oauth_token=a&oauth_token_secret=b&oauth_token_duration=1e300");
    EXPECT_TRUE(durable->expiration().isValid());
    EXPECT_FALSE(durable->isExpired());

    // Both oauth_token and oauth_token_secret must be present; empty, unrelated or malformed text
    // gives no token at all.
    for (const char *text : {"", "x=1", "oauth_token=a", "oauth_token_secret=b", "&&="})
        EXPECT_FALSE(ZVBRAFOAuth1Token::fromQueryString(text).has_value()) << text;
    EXPECT_FALSE(ZVBRAFOAuth1Token::fromQueryString(QString()).has_value());
    // A null key is refused at construction, not just by the parser.
    EXPECT_THROW(ZVBRAFOAuth1Token(QString(), "s"), std::invalid_argument);

    // A repeated name keeps its last value (a=2). Values are decoded (" x"). Entries with an empty
    // value (c=), an empty name (=d) or no '=' (e) are dropped.
    EXPECT_EQ(AFParametersFromQueryString("a=1&b=%20x&c=&=d&a=2&e"), QVariantMap({{"a", "2"}, {"b", " x"}}));
    EXPECT_TRUE(AFParametersFromQueryString(QString()).isEmpty());
}

// The full three-legged flow: a request token, the user's authorisation through the handler, the
// callback URL, and the access token.
TEST(OAuth1, ThreeLeggedFlowEndsWithTheAccessToken)
{
    LocalHttpServer server;
    // The answer sets oauth_callback_confirmed. The access-token answer carries an extra "user"
    // field, which should reach the granted token's userInfo.
    server.route("/oauth/request_token", CannedResponse::text("oauth_token=req&oauth_token_secret=rs&oauth_callback_confirmed=true",
                                                              "application/x-www-form-urlencoded"));
    server.route("/oauth/access_token", CannedResponse::text("oauth_token=acc&oauth_token_secret=as&user=ann",
                                                       "application/x-www-form-urlencoded"));
    // The base URL has no trailing slash, yet the flow's paths are expected under /oauth/, as the
    // authorisation-address check below shows.
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(server.baseUrl().resolved(QUrl("oauth")), "ck", "cs");
    client->setRealm("Photos Server");
    QUrl authorisationAddress;
    bool completionCalled = false;
    // The first handler receives the authorisation request instead of a browser opening. The
    // second runs once the provider has answered the access-token request.
    client->setServiceProviderRequestHandler([&](const URLRequest &request) { authorisationAddress = request.url(); },
                                             [&]() { completionCalled = true; });
    std::optional<ZVBRAFOAuth1Token> granted;
    NetworkError failure;
    // The arguments are the request-token path, the authorise path, the callback, the access-token
    // path, the access method (POST) and the scope ("photos").
    client->authorizeUsingOAuthWithRequestTokenPath(
        "request_token", "authorize", QUrl("vendamo://oauth/done"), "access_token", "POST", "photos",
        [&](const ZVBRAFOAuth1Token &token, const QVariant &) { granted = token; },
        [&](const NetworkError &error) { failure = error; });
    // Waiting on either outcome keeps a failure from turning into a timeout.
    ASSERT_TRUE(waitUntil([&]() { return !authorisationAddress.isEmpty() || !failure.isNull(); }));
    ASSERT_TRUE(failure.isNull()) << failure.localizedDescription().toStdString();
    EXPECT_EQ(authorisationAddress.path(), "/oauth/authorize");
    // The authorisation address carries only the request token, not its secret.
    EXPECT_EQ(authorisationAddress.query(), "oauth_token=req");

    const QVariantMap first = headerFields(QString::fromLatin1(server.requests.at(0).header("Authorization")));
    EXPECT_EQ(server.requests.at(0).method, "POST");
    // Before any token exists, the header carries the encoded callback and no oauth_token.
    EXPECT_EQ(first.value("oauth_callback"), "vendamo%3A%2F%2Foauth%2Fdone");
    EXPECT_FALSE(first.contains("oauth_token"));
    EXPECT_EQ(first.value("realm"), "Photos Server");
    // The provider gets the scope it was signed with, and the signature verifies over what
    // arrived (the realm, a header field only, takes no part).
    EXPECT_EQ(server.requests.at(0).body, "scope=photos");
    // Header values are decoded here because the callback contains characters that the header
    // encodes.
    QVariantMap received{{"scope", "photos"}};
    for (auto it = first.begin(); it != first.end(); ++it) {
        if (it.key() != "oauth_signature" && it.key() != "realm")
            received.insert(it.key(), QUrl::fromPercentEncoding(it.value().toByteArray()));
    }
    EXPECT_EQ(QUrl::fromPercentEncoding(first.value("oauth_signature").toByteArray()),
              client->OAuthSignatureForMethod("POST", "request_token", received, std::nullopt));

    // A simulated app launch with the callback URL. The verifier "v 1" holds a space, to check its
    // encoding in the next request.
    NotificationCenter::defaultCenter().postNotification(
        kZVBRAFApplicationLaunchedWithURLNotification, nullptr,
        {{kZVBRAFApplicationLaunchOptionsURLKey, QUrl("vendamo://oauth/done?oauth_token=req&oauth_verifier=v%201")}});
    ASSERT_TRUE(waitUntil([&]() { return granted.has_value() || !failure.isNull(); }));
    ASSERT_TRUE(granted.has_value()) << failure.localizedDescription().toStdString();
    EXPECT_EQ(granted->key(), "acc");
    EXPECT_EQ(granted->userInfo().value("user"), "ann");
    // The granted token is also kept as the client's access token for later signing.
    EXPECT_EQ(client->accessToken()->key(), "acc");
    EXPECT_TRUE(completionCalled);

    const QVariantMap second = headerFields(QString::fromLatin1(server.requests.at(1).header("Authorization")));
    EXPECT_EQ(second.value("oauth_token"), "req");
    // The verifier's space is sent as %20, not as '+'.
    EXPECT_EQ(second.value("oauth_verifier"), "v%201");

    // The flow no longer listens: a second callback changes nothing.
    NotificationCenter::defaultCenter().postNotification(
        kZVBRAFApplicationLaunchedWithURLNotification, nullptr,
        {{kZVBRAFApplicationLaunchOptionsURLKey, QUrl("vendamo://oauth/done?oauth_verifier=again")}});
    // A short wait gives any stray access-token request time to arrive before the requests are
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(server.requests.size(), 2);
}

// Without a request handler, the flow hands the authorisation URL to ScriptedInteraction, which
// records it instead of opening a browser.
TEST(OAuth1, TheBrowserOpensTheAuthorisationWithoutAHandler)
{
    LocalHttpServer server;
    server.route("/request_token", CannedResponse::text("oauth_token=req&oauth_token_secret=rs"));
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(server.baseUrl(), "ck", "cs");
    ScriptedInteraction interaction;
    // Null success and failure callbacks are accepted.
    client->authorizeUsingOAuthWithRequestTokenPath("request_token", "authorize", QUrl("vendamo://cb"), "access_token",
                                                    "GET", QString(), nullptr, nullptr);
    ASSERT_TRUE(waitUntil([&]() { return !interaction.openedUrls().isEmpty(); }));
    // The authorise path resolves against the base URL, and the request token is appended as the
    // query.
    EXPECT_EQ(interaction.openedUrls().first(), server.baseUrl().resolved(QUrl("authorize?oauth_token=req")));
}

// Each malformed or refused answer ends the flow in its failure callback.
TEST(OAuth1, BadAnswersFailTheFlow)
{
    LocalHttpServer server;
    server.route("/request_token", CannedResponse::text("oauth_token=req&oauth_token_secret=rs"));
    server.route("/no_token", CannedResponse::text("nothing=here"));
    server.route("/refused", CannedResponse::text("no", "text/plain", 401));
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(server.baseUrl(), "ck", "cs");
    bool askedUser = false;
    client->setServiceProviderRequestHandler([&](const URLRequest &) { askedUser = true; }, nullptr);

    // Runs a starter with a failure callback that records the error, then waits for it. If no
    // error arrives, it returns a default NetworkError, so the checks fail instead of crashing on
    // an empty optional.
    const auto failureOf = [&](const std::function<void(ZVBRAFOAuth1Client::TokenFailure)> &start) {
        std::optional<NetworkError> failure;
        start([&](const NetworkError &error) { failure = error; });
        waitUntil([&]() { return failure.has_value(); });
        return failure.value_or(NetworkError());
    };

    // The callback URL lacks oauth_verifier, so the flow must stop before the access-token step.
    const NetworkError noVerifier = failureOf([&](auto failure) {
        client->authorizeUsingOAuthWithRequestTokenPath("request_token", "authorize", QUrl("vendamo://cb"),
                                                        "access_token", "GET", QString(), nullptr, failure);
        waitUntil([&]() { return askedUser; });
        NotificationCenter::defaultCenter().postNotification(
            kZVBRAFApplicationLaunchedWithURLNotification, nullptr,
            {{kZVBRAFApplicationLaunchOptionsURLKey, QUrl("vendamo://cb?oauth_token=req")}});
    });
    EXPECT_EQ(noVerifier.domain(), ZVBRAFNetworkingErrorDomain);
    EXPECT_EQ(noVerifier.code(), URLErrorBadServerResponse);
    EXPECT_EQ(noVerifier.localizedFailureReason(), "Bad OAuth response received from the server.");
    // Only the request-token request reached the server.
    EXPECT_EQ(server.requests.size(), 1) << "no access-token request without a verifier";

    const NetworkError noToken = failureOf([&](auto failure) {
        // A 200 answer without oauth_token is treated as a bad server response.
        client->acquireOAuthRequestTokenWithPath("no_token", QUrl("vendamo://cb"), "GET", QString(), nullptr, failure);
    });
    EXPECT_EQ(noToken.code(), URLErrorBadServerResponse);

    const NetworkError refused = failureOf([&](auto failure) {
        client->acquireOAuthRequestTokenWithPath("refused", QUrl("vendamo://cb"), "GET", QString(), nullptr, failure);
    });
    // A 401 fails the status check before the body is read.
    EXPECT_EQ(refused.localizedDescription(), "Expected status code in (200-299), got 401");
}

// The completion handler runs even when the access-token answer yields no token, while the flow
// still fails.
TEST(OAuth1, AnAccessTokenAnswerWithoutATokenStillEndsTheServiceProviderRequest)
{
    LocalHttpServer server;
    server.route("/request_token", CannedResponse::text("oauth_token=req&oauth_token_secret=rs"));
    server.route("/access_token", CannedResponse::text("nothing=here"));
    auto client = ZVBRAFOAuth1Client::clientWithBaseURL(server.baseUrl(), "ck", "cs");
    bool askedUser = false;
    int completions = 0;
    client->setServiceProviderRequestHandler([&](const URLRequest &) { askedUser = true; },
                                             [&]() { ++completions; });
    std::optional<NetworkError> failure;
    bool granted = false;
    client->authorizeUsingOAuthWithRequestTokenPath(
        "request_token", "authorize", QUrl("vendamo://cb"), "access_token", "GET", QString(),
        [&](const ZVBRAFOAuth1Token &, const QVariant &) { granted = true; },
        [&](const NetworkError &error) { failure = error; });
    ASSERT_TRUE(waitUntil([&]() { return askedUser; }));
    NotificationCenter::defaultCenter().postNotification(
        kZVBRAFApplicationLaunchedWithURLNotification, nullptr,
        {{kZVBRAFApplicationLaunchOptionsURLKey,
          QUrl("vendamo://cb?oauth_token=req&oauth_verifier=v")}});
    ASSERT_TRUE(waitUntil([&]() { return failure.has_value(); }));
    // The completion handler is called exactly once, and the failure callback still fires.
    EXPECT_EQ(completions, 1) << "the provider answered, if without a token";
    EXPECT_FALSE(granted);
    EXPECT_EQ(failure->code(), URLErrorBadServerResponse);
    // Both the request-token and the access-token requests reached the server.
    EXPECT_EQ(server.requests.size(), 2);
}

// The archive round trip and copy() must carry the keys, the settings and every field of the
// access token.
TEST(OAuth1, ArchivesAndCopiesKeepKeysAndToken)
{
    auto client = photosClient();
    client->setRealm("R");
    client->setOauthAccessMethod("POST");
    client->setSignatureMethod(ZVBRAFOAuth1Client::PlainTextSignatureMethod);
    // The token is built with a session, a fixed UTC expiration and the renewable flag set, so
    // every optional field holds a non-default value.
    ZVBRAFOAuth1Token token("t", "s", "h", QDateTime(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC), true);
    token.setVerifier("v");
    token.setUserInfo({{"u", "1"}});
    client->setAccessToken(token);
    // Compares every field of the other client's token with the original one.
    const auto check = [&token](const ZVBRAFOAuth1Client &other, const char *name) {
        EXPECT_EQ(other.key(), "dpf43f3p2l4k3l03") << name;
        EXPECT_EQ(other.secret(), "kd24iq12o263ja94") << name;
        EXPECT_EQ(other.realm(), "R") << name;
        EXPECT_EQ(other.oauthAccessMethod(), "POST") << name;
        EXPECT_EQ(other.signatureMethod(), ZVBRAFOAuth1Client::PlainTextSignatureMethod) << name;
        ASSERT_TRUE(other.accessToken().has_value()) << name;
        // The restored token is the original in every field, not merely equal to itself.
        const std::optional<ZVBRAFOAuth1Token> restoredToken = other.accessToken();
        const ZVBRAFOAuth1Token &restored = *restoredToken;
        EXPECT_EQ(restored.key(), token.key()) << name;
        EXPECT_EQ(restored.secret(), token.secret()) << name;
        EXPECT_EQ(restored.session(), token.session()) << name;
        EXPECT_EQ(restored.expiration(), token.expiration()) << name;
        EXPECT_EQ(restored.canBeRenewed(), token.canBeRenewed()) << name;
        EXPECT_EQ(restored.verifier(), token.verifier()) << name;
        EXPECT_EQ(restored.userInfo(), token.userInfo()) << name;
        EXPECT_EQ(restored.archive(), token.archive()) << name;
        // And the original is what was set up, so that the comparisons above mean something.
        EXPECT_EQ(token.key(), "t");
        EXPECT_EQ(token.secret(), "s");
        EXPECT_EQ(token.session(), "h");
        EXPECT_EQ(token.verifier(), "v");
        EXPECT_TRUE(token.canBeRenewed());
        EXPECT_EQ(token.expiration(), QDateTime(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC));
        EXPECT_EQ(token.userInfo(), QVariantMap({{"u", "1"}}));
    };
    // The client is rebuilt from its archive.
    check(*ZVBRAFOAuth1Client::clientFromArchive(client->archive()), "archive");
    // copy() returns a base-class pointer, so it is cast back to reach the OAuth1 accessors.
    check(*std::static_pointer_cast<ZVBRAFOAuth1Client>(client->copy()), "copy");
    // An empty consumer key is refused at construction.
    EXPECT_THROW(ZVBRAFOAuth1Client(QUrl("http://h/"), QString(), "s"), std::invalid_argument);
}
