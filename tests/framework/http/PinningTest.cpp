/*
 * Checks that a URL connection operation accepts or refuses a TLS server according to the
 * process-wide pin list, the pinning mode and the invalid-certificate allowance. PinScope swaps in
 * the pins for one case and puts the previous ones back when it is destroyed. fetch starts a fresh
 * operation against a local server's /secret route, waits for it to finish and reduces it to an
 * Outcome. The cases cover self-signed servers, chains with and without their issuer, and impostor
 * chains. Further tests check that a kept-alive connection is reused only under matching trust
 * settings, which mismatches are logged, and how public-key data compares.
 */
#include "ZVBRAFURLConnectionOperation.h"

#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "SSLPinning.h"
#include "TestSupport.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Puts the process-wide pins back when a test ends.
class PinScope
{
public:
    // Reads the current pins before replacing them so the destructor can restore them; the pins
    // belong to the operation class rather than to one operation, so without the restore one
    // case's pins would carry into the next case and into later tests.
    explicit PinScope(const QList<QByteArray> &pins)
        : m_previous(ZVBRAFURLConnectionOperation::pinnedCertificates())
    {
        ZVBRAFURLConnectionOperation::setPinnedCertificates(pins);
    }
    ~PinScope() { ZVBRAFURLConnectionOperation::setPinnedCertificates(m_previous); }

private:
    QList<QByteArray> m_previous;
};

// finished stays false when waitUntil gives up; status stays 0 when no response arrived, and
// errorCode is 0 when the operation reports no error.
struct Outcome
{
    bool finished = false;
    int status = 0;
    int errorCode = 0;
};

// Each call builds its own operation, so no trust setting carries from one call to the next on the
// operation side; the challenge block is installed only when one is given.
Outcome fetch(LocalHttpServer &server, AFSSLPinningMode mode, bool allowsInvalid = false,
              ZVBRAFURLConnectionOperation::AuthenticationChallengeBlock challenge = nullptr)
{
    auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(
        URLRequest(server.baseUrl().resolved(QUrl("secret"))));
    operation->setSSLPinningMode(mode);
    operation->setAllowsInvalidSSLCertificate(allowsInvalid);
    if (challenge)
        operation->setWillSendRequestForAuthenticationChallengeBlock(std::move(challenge));
    operation->start();
    Outcome outcome;
    outcome.finished = waitUntil([&]() { return operation->isFinished(); });
    // A refused handshake leaves no response, so status is read as 0, which is what every refused
    // case expects.
    outcome.status = operation->response() ? operation->response()->statusCode() : 0;
    outcome.errorCode = operation->error().code();
    return outcome;
}

// Loads a PEM fixture and returns its DER bytes; the cases pass pins in this form for both
// certificate and public-key modes.
QByteArray der(const char *pemFile)
{
    return QSslCertificate(httpFixture(pemFile), QSsl::Pem).toDer();
}

} // namespace

TEST(Pinning, TheServerChainIsJudgedByThePins)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    LocalHttpServer selfSigned({httpFixture("server.pem")}, httpFixture("server.key"));
    LocalHttpServer withIssuer({httpFixture("leaf.pem"), httpFixture("ca.pem")}, httpFixture("leaf.key"));
    LocalHttpServer issuerLeftOut({httpFixture("leaf.pem")}, httpFixture("leaf.key"));
    // Presents the pinned authority without having been signed by it.
    LocalHttpServer impostor({httpFixture("server.pem"), httpFixture("ca.pem")}, httpFixture("server.key"));
    // All four servers answer the same route, so only the presented chain differs between cases.
    for (LocalHttpServer *server : {&selfSigned, &withIssuer, &issuerLeftOut, &impostor})
        server->route("/secret", CannedResponse::text("s"));

    // The last two cases show that in a pinning mode the invalid-certificate allowance does not
    // rescue a mismatch, and that an empty pin list refuses instead of passing; "issuer left out"
    // expects acceptance although the server presents only its leaf.
    const struct
    {
        const char *name;
        LocalHttpServer *server;
        AFSSLPinningMode mode;
        QList<QByteArray> pins;
        bool allowsInvalid;
        bool accepted;
    } cases[] = {
        {"platform trust refuses a self-signed server", &selfSigned, AFSSLPinningModeNone, {}, false, false},
        {"invalid certificates allowed", &selfSigned, AFSSLPinningModeNone, {}, true, true},
        {"pinned certificate", &selfSigned, AFSSLPinningModeCertificate, {der("server.pem")}, false, true},
        {"other certificate pinned", &selfSigned, AFSSLPinningModeCertificate, {der("other.pem")}, false, false},
        {"one of several pins", &selfSigned, AFSSLPinningModeCertificate, {der("other.pem"), der("server.pem")}, false, true},
        {"pinned key", &selfSigned, AFSSLPinningModePublicKey, {der("server.pem")}, false, true},
        {"other key pinned", &selfSigned, AFSSLPinningModePublicKey, {der("other.pem")}, false, false},
        {"pinned issuer in the chain", &withIssuer, AFSSLPinningModeCertificate, {der("ca.pem")}, false, true},
        {"pinned issuer key in the chain", &withIssuer, AFSSLPinningModePublicKey, {der("ca.pem")}, false, true},
        {"pinned issuer left out of the chain", &issuerLeftOut, AFSSLPinningModeCertificate, {der("ca.pem")}, false, true},
        {"pinned issuer appended by an impostor", &impostor, AFSSLPinningModeCertificate, {der("ca.pem")}, false, false},
        {"pinned issuer key appended by an impostor", &impostor, AFSSLPinningModePublicKey, {der("ca.pem")}, false, false},
        {"pinning ignores the allowance", &selfSigned, AFSSLPinningModeCertificate, {der("other.pem")}, true, false},
        {"pinning without pins refuses", &selfSigned, AFSSLPinningModeCertificate, {}, false, false},
    };
    // The PinScope and CapturedLog live for one iteration, so pins and captured log lines are
    // reset for every case.
    for (const auto &c : cases) {
        PinScope pins(c.pins);
        TestSupport::CapturedLog log;
        const Outcome outcome = fetch(*c.server, c.mode, c.allowsInvalid);
        // ASSERT stops the test on a timeout, since the remaining checks would read an unfinished
        // operation.
        ASSERT_TRUE(outcome.finished) << c.name;
        if (c.accepted) {
            EXPECT_EQ(outcome.status, 200) << c.name;
            EXPECT_EQ(outcome.errorCode, 0) << c.name;
        } else {
            EXPECT_EQ(outcome.status, 0) << c.name;
            // Every refusal, whether by platform trust, by a pin mismatch or by an empty pin list,
            // is expected to surface as the same untrusted-certificate error.
            EXPECT_EQ(outcome.errorCode, URLErrorServerCertificateUntrusted) << c.name;
        }
    }
}

TEST(Pinning, AKeptAliveConnectionServesOnlyOperationsThatTrustItAlike)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    LocalHttpServer server({httpFixture("server.pem")}, httpFixture("server.key"));
    // The server keeps every connection open, so connectionCount rises only when the client opens
    // a new one; the expected counts show which steps reused an earlier connection.
    server.keepAlive = true;
    server.route("/secret", CannedResponse::text("s"));
    // Builds a challenge block that answers a ServerTrust challenge with UseCredential or
    // CancelChallenge; any other kind of challenge gets a default-constructed answer.
    const auto answerTrust = [](bool trust) -> ZVBRAFURLConnectionOperation::AuthenticationChallengeBlock {
        return [trust](ZVBRAFURLConnectionOperation &, const AuthenticationChallenge &challenge) {
            AuthenticationChallengeAnswer answer;
            if (challenge.kind == AuthenticationChallenge::Kind::ServerTrust)
                answer.disposition = trust ? AuthenticationChallengeAnswer::Disposition::UseCredential
                                           : AuthenticationChallengeAnswer::Disposition::CancelChallenge;
            return answer;
        };
    };

    // One after the other against the same server, which keeps every connection open.
    const struct
    {
        const char *name;
        AFSSLPinningMode mode;
        QList<QByteArray> pins;
        bool allowsInvalid;
        // Empty means no challenge block is installed; true or false picks the block's answer.
        std::optional<bool> challengeTrusts;
        bool accepted;
        // The server's running total after this step; the last step stays at 8 because it reuses
        // the connection opened under the same allowance in the first two steps.
        int connectionsAfter;
    } steps[] = {
        {"invalid certificates allowed", AFSSLPinningModeNone, {}, true, {}, true, 1},
        {"allowed again: the connection is reused", AFSSLPinningModeNone, {}, true, {}, true, 1},
        {"platform trust after the allowance", AFSSLPinningModeNone, {}, false, {}, false, 2},
        {"pinned certificate", AFSSLPinningModeCertificate, {der("server.pem")}, false, {}, true, 3},
        {"pinned again: the connection is reused", AFSSLPinningModeCertificate, {der("server.pem")}, false, {}, true, 3},
        {"a pin that does not match after one that did", AFSSLPinningModeCertificate, {der("other.pem")}, false, {}, false, 4},
        {"a key pin that does not match", AFSSLPinningModePublicKey, {der("other.pem")}, false, {}, false, 5},
        {"a matching key pin", AFSSLPinningModePublicKey, {der("server.pem")}, false, {}, true, 6},
        {"a challenge block that trusts", AFSSLPinningModeNone, {}, false, true, true, 7},
        {"a challenge block that refuses", AFSSLPinningModeNone, {}, false, false, false, 8},
        {"allowed once more: its own connection is still there", AFSSLPinningModeNone, {}, true, {}, true, 8},
    };
    for (const auto &step : steps) {
        PinScope pins(step.pins);
        TestSupport::CapturedLog log;
        const Outcome outcome = fetch(server, step.mode, step.allowsInvalid,
                                      step.challengeTrusts ? answerTrust(*step.challengeTrusts) : nullptr);
        ASSERT_TRUE(outcome.finished) << step.name;
        if (step.accepted) {
            EXPECT_EQ(outcome.status, 200) << step.name;
            EXPECT_EQ(outcome.errorCode, 0) << step.name;
        } else {
            EXPECT_EQ(outcome.status, 0) << step.name;
            EXPECT_EQ(outcome.errorCode, URLErrorServerCertificateUntrusted) << step.name;
        }
        EXPECT_EQ(server.connectionCount, step.connectionsAfter) << step.name;
    }
    // The seven accepted steps are the only ones that reach the server: each refusal ends the
    // handshake before the request is sent.
    EXPECT_EQ(server.requests.size(), 7) << "a refused server never hears the request";
}

TEST(Pinning, MismatchesAreLogged)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    LocalHttpServer server({httpFixture("server.pem")}, httpFixture("server.key"));
    server.route("/secret", CannedResponse::text("s"));
    const struct
    {
        AFSSLPinningMode mode;
        QList<QByteArray> pins;
        const char *line;
    } cases[] = {
        {AFSSLPinningModeCertificate, {der("other.pem")}, "Error: Unknown Certificate during Pinning operation"},
        {AFSSLPinningModePublicKey, {der("other.pem")}, "Error: Unknown Public Key during Pinning operation"},
        {AFSSLPinningModeCertificate, {}, "AFSSLPinningModeCertificate needs at least one certificate file in the application bundle"},
        {AFSSLPinningModePublicKey, {}, "AFSSLPinningModePublicKey needs at least one key file in the application bundle"},
    };
    for (const auto &c : cases) {
        PinScope pins(c.pins);
        TestSupport::CapturedLog log;
        fetch(server, c.mode);
        // Exactly one line per case, so a mismatch is logged once and nothing else is logged
        // alongside it.
        EXPECT_EQ(log.lines.size(), 1) << c.line;
        // endsWith allows for whatever prefix the log line carries ahead of the message.
        EXPECT_TRUE(log.lines.value(0).endsWith(QLatin1String(c.line))) << c.line;
    }
}

TEST(Pinning, KeysCompareByTheirPublicKeyText)
{
    const QSslCertificate server(httpFixture("server.pem"), QSsl::Pem);
    const QSslCertificate leaf(httpFixture("leaf.pem"), QSsl::Pem);
    // Two loads of the same file must give equal key text and a different certificate different
    // text, so comparison rests on the key's PEM text rather than on object identity.
    const QByteArray key = SSLPinning::publicKeyData(server);
    EXPECT_TRUE(key.startsWith("-----BEGIN PUBLIC KEY-----"));
    EXPECT_EQ(key, SSLPinning::publicKeyData(QSslCertificate(httpFixture("server.pem"), QSsl::Pem)));
    EXPECT_NE(key, SSLPinning::publicKeyData(leaf));
    // A null certificate yields empty key data.
    EXPECT_TRUE(SSLPinning::publicKeyData(QSslCertificate()).isEmpty());
}
