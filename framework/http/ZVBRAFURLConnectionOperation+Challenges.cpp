// The server's trust (certificate pinning, invalid certificates, the challenge block) and
// answers to HTTP authentication.
#include "ZVBRAFURLConnectionOperation.h"
#include "ZVBRAFURLConnectionOperation+Connection.h"

#include "AuthenticationChallenge.h"
#include "Logging.h"
#include "SSLPinning.h"

#include <QAuthenticator>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>

bool ZVBRAFURLConnectionOperation::evaluateServerTrust(QNetworkReply *reply, const QList<QSslError> &errors)
{
    QMutexLocker locker(&m_lock);
    // A reply that is not this operation's current transfer is refused and changes nothing.
    if (!m_connection || m_connection->reply != reply)
        return false;
    m_connection->trustEvaluated = true;
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();

    bool accepted = false;
    bool decided = false;
    // The challenge block decides first. Using a credential or continuing without one accepts the
    // server, cancelling rejects it, and default handling falls through to the pinning mode below.
    // The port is 443 when the URL names none.
    if (AuthenticationChallengeBlock block = m_challengeBlock) {
        AuthenticationChallenge challenge;
        challenge.kind = AuthenticationChallenge::Kind::ServerTrust;
        challenge.host = reply->url().host();
        challenge.port = reply->url().port(443);
        challenge.serverCertificateChain = chain;
        challenge.sslErrors = errors;
        const AuthenticationChallengeAnswer answer = block(*this, challenge);
        switch (answer.disposition) {
        case AuthenticationChallengeAnswer::Disposition::UseCredential:
        case AuthenticationChallengeAnswer::Disposition::ContinueWithoutCredential:
            accepted = true;
            decided = true;
            break;
        case AuthenticationChallengeAnswer::Disposition::CancelChallenge:
            decided = true;
            break;
        case AuthenticationChallengeAnswer::Disposition::PerformDefaultHandling:
            break;
        }
    }
    if (!decided) {
        switch (m_pinningMode) {
        case AFSSLPinningModeNone:
            // Without pinning, the server is accepted when there are no SSL errors or when invalid
            // certificates are allowed.
            accepted = m_allowsInvalidSSLCertificate || errors.isEmpty();
            break;
        case AFSSLPinningModePublicKey: {
            const QList<QByteArray> keys = pinnedPublicKeys();
            // With no pinned keys the server stays rejected, because accepted is still false; the
            // same holds for certificates below.
            if (keys.isEmpty()) {
                HLOG(QStringLiteral("AFSSLPinningModePublicKey needs at least one key file in the application bundle"));
                break;
            }
            const int match = SSLPinning::matchPinnedPublicKey(chain, keys);
            // The pinning result and the SSL errors together decide acceptance; a match alone does
            // not.
            accepted = SSLPinning::pinCoversErrors(match, errors);
            if (!accepted)
                HLOG(QStringLiteral("Error: Unknown Public Key during Pinning operation"));
            break;
        }
        case AFSSLPinningModeCertificate: {
            const QList<QByteArray> certificates = pinnedCertificates();
            if (certificates.isEmpty()) {
                HLOG(QStringLiteral("AFSSLPinningModeCertificate needs at least one certificate file in the application bundle"));
                break;
            }
            const int match = SSLPinning::matchPinnedCertificate(chain, certificates);
            accepted = SSLPinning::pinCoversErrors(match, errors);
            if (!accepted)
                HLOG(QStringLiteral("Error: Unknown Certificate during Pinning operation"));
            break;
        }
        }
    }
    if (!accepted)
        m_connection->trustRejected = true;
    return accepted;
}

void ZVBRAFURLConnectionOperation::answerAuthentication(QNetworkReply *reply, QAuthenticator *authenticator)
{
    QMutexLocker locker(&m_lock);
    if (!m_connection || m_connection->reply != reply)
        return;
    // The attempt counter is read before it is incremented, so the first challenge sees 0 failures
    // and the second sees 1.
    const int previousFailures = m_connection->authenticationAttempts++;
    // The operation's credential was given for its request's origin: a server a redirect led
    // to is not given it.
    const URLCredential ownCredential
        = credentialOrigin(reply->url()) == credentialOrigin(m_request.url()) ? m_credential : URLCredential();
    URLCredential credential;
    if (AuthenticationChallengeBlock block = m_challengeBlock) {
        AuthenticationChallenge challenge;
        challenge.kind = AuthenticationChallenge::Kind::HTTPAuthentication;
        challenge.host = reply->url().host();
        challenge.port = reply->url().port();
        challenge.realm = authenticator->realm();
        challenge.previousFailureCount = previousFailures;
        const AuthenticationChallengeAnswer answer = block(*this, challenge);
        // Cancelling marks the transfer and aborts the reply. Continuing without a credential
        // returns with nothing set, so the server's refusal is delivered. Default handling offers
        // the operation's own credential on the first attempt only and never consults the
        // credential storage.
        switch (answer.disposition) {
        case AuthenticationChallengeAnswer::Disposition::UseCredential:
            credential = answer.credential;
            break;
        case AuthenticationChallengeAnswer::Disposition::CancelChallenge:
            m_connection->authenticationCancelled = true;
            reply->abort();
            return;
        case AuthenticationChallengeAnswer::Disposition::ContinueWithoutCredential:
            return;
        case AuthenticationChallengeAnswer::Disposition::PerformDefaultHandling:
            if (previousFailures == 0)
                credential = ownCredential;
            break;
        }
    } else if (previousFailures == 0) {
        credential = ownCredential;
        // Only an operation without one of its own comes here on the shared transport.
        if (credential.isNull() && m_shouldUseCredentialStorage)
            credential = storedCredentialFor(reply->url(), authenticator->realm());
    }
    // Without a credential the server's refusal becomes the response.
    if (!credential.isNull()) {
        authenticator->setUser(credential.user());
        authenticator->setPassword(credential.password());
        // The credential and realm are recorded on the connection so the transfer can later tell
        // which credential the server was given.
        m_connection->answeredCredential = credential;
        m_connection->answeredRealm = authenticator->realm();
        // The transport keeps it for later requests to the server.
        rememberCredentialFor(reply->manager(), reply->url());
    }
}
