#pragma once

#include "URLCredential.h"

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

// What the server asks of the client before it answers: proof of who the user is (HTTP
// authentication), or the client's judgement of the certificate chain it presented (server
// trust). An operation's challenge block answers with one AuthenticationChallengeAnswer.
struct AuthenticationChallenge
{
    enum class Kind { ServerTrust, HTTPAuthentication };

    Kind kind = Kind::HTTPAuthentication;
    QString host;
    int port = -1;
    QString realm;          // HTTP authentication
    int previousFailureCount = 0;
    QList<QSslCertificate> serverCertificateChain; // server trust: leaf first
    QList<QSslError> sslErrors;                    // server trust: what the default check found
};

struct AuthenticationChallengeAnswer
{
    enum class Disposition {
        // Trust the server, or sign in with `credential`.
        UseCredential,
        // Go on without signing in (the server's refusal is then the response); for server
        // trust the same as UseCredential.
        ContinueWithoutCredential,
        // What the operation would do without a challenge block.
        PerformDefaultHandling,
        // Refuse: the connection fails.
        CancelChallenge,
    };

    Disposition disposition = Disposition::PerformDefaultHandling;
    URLCredential credential;
};
