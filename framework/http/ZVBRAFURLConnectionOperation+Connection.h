#pragma once

#include "ZVBRAFURLConnectionOperation.h"
#include "ContentDecoder.h"
#include "URLRequest.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <memory>

// What one transfer needs on the network thread.
struct ZVBRAFURLConnectionOperation::Connection
{
    QPointer<QNetworkReply> reply;
    URLRequest currentRequest;
    std::shared_ptr<QIODevice> body;
    qint64 lastBytesSent = 0;
    int authenticationAttempts = 0;
    // The credential sent for this transfer at the server's asking, and the realm it asked
    // for; null while none was.
    URLCredential answeredCredential;
    QString answeredRealm;
    bool trustEvaluated = false;
    bool trustRejected = false;
    bool authenticationCancelled = false;
    // The body of a redirect that the redirect block may follow: kept aside, not delivered.
    bool holdingRedirectBody = false;
    QByteArray redirectBody;
    int redirectCount = 0;
    // The body's compression is undone here rather than by the transport, which cannot tell a
    // compressed stream cut short from a whole one; none while this transfer asked for none
    // or the answer is not compressed.
    bool decodesContent = false;
    std::unique_ptr<ContentDecoder> decoder;
    // The transport of an operation with a challenge block, a credential of its own, or one
    // that must not use the shared transports' remembered credentials; shared with no other.
    QPointer<QNetworkAccessManager> ownManager;
};

// The servers (scheme, host and port) a transport keeps a credential for: it may send one
// to them unasked for a later request.
void rememberCredentialFor(QNetworkAccessManager *manager, const QUrl &url);
bool remembersCredentialFor(const QNetworkAccessManager *manager, const QUrl &url);

// The credential storage: per server and realm, the last credential the server accepted
// from an operation that uses the storage. Network thread only.
URLCredential storedCredentialFor(const QUrl &url, const QString &realm);
void storeCredentialFor(const QUrl &url, const QString &realm, const URLCredential &credential);
