#pragma once

#include "ZVBRAFURLConnectionOperation.h"
#include "URLRequest.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

// What one transfer needs on the network thread.
struct ZVBRAFURLConnectionOperation::Connection
{
    QPointer<QNetworkReply> reply;
    URLRequest currentRequest;
    std::shared_ptr<QIODevice> body;
    qint64 lastBytesSent = 0;
    int authenticationAttempts = 0;
    bool trustEvaluated = false;
    bool trustRejected = false;
    bool authenticationCancelled = false;
    // The body of a redirect that the redirect block may follow: kept aside, not delivered.
    bool holdingRedirectBody = false;
    QByteArray redirectBody;
    int redirectCount = 0;
    // The transport of an operation with a challenge block or one that must not use the
    // shared transport's remembered credentials; shared with no other.
    QPointer<QNetworkAccessManager> ownManager;
};
