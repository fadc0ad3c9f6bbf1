// ZVBRAFURLConnectionOperation: the network thread and its transports, the operation's state,
// and the transfer itself on the network thread. Accessors, challenges and archiving are in
// files of their own.
#include "ZVBRAFURLConnectionOperation.h"
#include "ZVBRAFURLConnectionOperation+Connection.h"

#include "Bundle.h"
#include "Dispatch.h"
#include "HTTPStringEncoding.h"
#include "Logging.h"
#include "NotificationCenter.h"
#include "SafeSave.h"
#include "SSLPinning.h"
#include "ZVBRAFMultipartBodyStream.h"
#include "ZVBRAFNetworking.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>

namespace {

// The one thread all connections run on, with the transport that lives there.
//
// The transport keeps connections alive and hands a later request to the same server an idle
// connection, whose certificate chain was judged only when it was opened, by the operation
// that opened it: a reply over a reused connection brings no trust challenge of its own. So
// connections are kept apart by trust policy: each policy has a transport (and so a
// connection cache) of its own, and a connection is only ever reused by operations that
// would judge its chain exactly as the one that opened it did. The policy is the pinning mode
// with the pinned certificates, or, without pinning, whether invalid certificates are
// allowed. An operation with a challenge block of its own judges by code no other operation
// shares, so it gets a transport of its own that goes when its transfer ends. Every transport
// shares the one cookie jar, so cookies are kept as before.
struct NetworkThread
{
    QThread *thread = nullptr;
    QObject *context = nullptr;
    // Made, used and deleted on the network thread only.
    QHash<QByteArray, QNetworkAccessManager *> managers;
    QNetworkCookieJar *cookieJar = nullptr;
    QHash<QNetworkReply *, std::weak_ptr<ZVBRAFURLConnectionOperation>> replies;
    // The credential storage, by server and realm.
    QHash<QString, URLCredential> credentials;
};

NetworkThread *networkThreadState();

void stopNetworkThread()
{
    NetworkThread *state = networkThreadState();
    if (!state->thread->isRunning())
        return;
    QMetaObject::invokeMethod(
        state->context,
        [state]() {
            // The shared transports and those of operations still running.
            qDeleteAll(state->context->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly));
            state->managers.clear();
            delete state->cookieJar;
            state->cookieJar = nullptr;
            state->replies.clear();
            state->credentials.clear();
        },
        Qt::BlockingQueuedConnection);
    state->thread->quit();
    state->thread->wait();
}

NetworkThread *networkThreadState()
{
    static NetworkThread *state = []() {
        auto *created = new NetworkThread;
        created->thread = new QThread;
        created->thread->setObjectName(QStringLiteral("com.vendamo.networking.network-request"));
        created->context = new QObject;
        created->context->moveToThread(created->thread);
        created->thread->start();
        // The transport must be gone before the application object is.
        qAddPostRoutine(stopNetworkThread);
        return created;
    }();
    return state;
}

void onNetworkThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(networkThreadState()->context, std::move(work), Qt::QueuedConnection);
}

// A transport on the network thread, keeping cookies in the shared jar.
QNetworkAccessManager *makeNetworkManager()
{
    NetworkThread *state = networkThreadState();
    auto *manager = new QNetworkAccessManager(state->context);
    if (!state->cookieJar)
        state->cookieJar = new QNetworkCookieJar(state->context);
    manager->setCookieJar(state->cookieJar);
    // The jar is shared: it must not go with this transport.
    state->cookieJar->setParent(state->context);
    return manager;
}

const char *const RememberedCredentialOrigins = "rememberedCredentialOrigins";

// The transport shared by the operations of one trust policy.
QNetworkAccessManager *networkManager(const QByteArray &trustPolicy)
{
    NetworkThread *state = networkThreadState();
    QNetworkAccessManager *&manager = state->managers[trustPolicy];
    if (!manager)
        manager = makeNetworkManager();
    return manager;
}

QMutex pinsMutex;
std::optional<QList<QByteArray>> pinnedCertificateData;

QList<QByteArray> loadBundledCertificates()
{
    QList<QByteArray> certificates;
    Bundle *bundle = Bundle::mainBundle();
    if (!bundle)
        return certificates;
    QDir resources(bundle->resourcePath());
    for (const QString &name : resources.entryList({QStringLiteral("*.cer")}, QDir::Files, QDir::Name)) {
        QFile file(resources.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            certificates.append(file.readAll());
    }
    return certificates;
}

int urlErrorCodeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return URLErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return URLErrorNetworkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return URLErrorCannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return URLErrorTimedOut;
    case QNetworkReply::OperationCanceledError:
        return URLErrorCancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return URLErrorSecureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return URLErrorNotConnectedToInternet;
    case QNetworkReply::ProtocolUnknownError:
        return URLErrorUnsupportedURL;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return URLErrorHTTPTooManyRedirects;
    case QNetworkReply::AuthenticationRequiredError:
        return URLErrorUserAuthenticationRequired;
    default:
        return URLErrorUnknown;
    }
}

// As many redirects as a browser follows before it calls it a loop.
constexpr int MaximumRedirects = 20;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect leads: its Location, resolved against the address asked; none when it
// names no address.
std::optional<QUrl> redirectTarget(QNetworkReply *reply)
{
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || target.isRelative())
        return std::nullopt;
    return target;
}

// Whether the answer's Content-Length, when it has one, states one length. The transport joins
// repeated fields into one value separated by commas and reads the first figure of it, or
// reads on to the close when the value is no figure at all: either way it would pass on a body
// that the server did not state, so such an answer is a bad one.
bool statesOneLength(QNetworkReply *reply)
{
    for (const auto &header : reply->rawHeaderPairs()) {
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        std::optional<qulonglong> length;
        for (const QByteArray &piece : header.second.split(',')) {
            const QByteArray figure = piece.trimmed();
            const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
            if (figure.isEmpty() || !std::all_of(figure.begin(), figure.end(), isDigit))
                return false;
            bool ok = false;
            const qulonglong value = figure.toULongLong(&ok);
            if (!ok || (length && *length != value))
                return false;
            length = value;
        }
    }
    return true;
}

// A server's header lines and fields are read up to these limits: an answer past them is no
// answer this program takes, however the transport kept it.
constexpr qsizetype MaximumHeaderLineLength = 64 * 1024;
constexpr int MaximumHeaderFields = 100;

// Why the answer's header is past its limits; empty when it is within them. The transport
// joins the fields a name is sent in to one value (cookies by line breaks, others by commas),
// so a name sent many times is bounded by the length of that one line.
QString headerPastLimits(QNetworkReply *reply)
{
    int fields = 0;
    for (const auto &header : reply->rawHeaderPairs()) {
        const QList<QByteArray> lines = header.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0
            ? header.second.split('\n')
            : QList<QByteArray> {header.second};
        fields += int(lines.size());
        for (const QByteArray &line : lines) {
            if (header.first.size() + 2 + line.size() > MaximumHeaderLineLength)
                return ZVBRAFNetworking::localizedString(
                           QStringLiteral("The server's answer has a header line longer than %1 bytes (\"%2\")."))
                    .arg(MaximumHeaderLineLength)
                    .arg(QString::fromLatin1(header.first.left(100)));
        }
    }
    if (fields > MaximumHeaderFields)
        return ZVBRAFNetworking::localizedString(
                   QStringLiteral("The server's answer has %1 header fields, more than the %2 taken."))
            .arg(fields)
            .arg(MaximumHeaderFields);
    return QString();
}

// Whether the transport's error only names the server's HTTP status (a 404 is
// ContentNotFoundError): such an answer came whole, and it is the server's response. Any other
// error broke the transfer off, before the status line or after it.
bool namesTheStatusOnly(QNetworkReply::NetworkError error, const QVariant &status)
{
    if (!status.isValid() || status.toInt() < 400)
        return false;
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Whether a redirect is followed when no redirect block decides: to HTTP or HTTPS, and never
// from HTTPS down to plain HTTP.
bool followsByDefault(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

// The request that follows a redirect to `target`. A 303, and a 301 or 302 answering a POST,
// are followed by a GET without the body. The credentials the request holds (a password in its
// address, its Authorization and Cookie headers) were given for its own origin: they go along
// within that origin only.
URLRequest redirectedRequest(const URLRequest &request, const QUrl &target, int status)
{
    URLRequest proposed = request;
    proposed.setURL(target);
    const QString method = proposed.HTTPMethod();
    if (status == 303 || ((status == 301 || status == 302) && method == QLatin1String("POST"))) {
        if (method != QLatin1String("HEAD"))
            proposed.setHTTPMethod(QStringLiteral("GET"));
        proposed.setHTTPBody(QByteArray());
        proposed.setValue(QString(), QStringLiteral("Content-Type"));
        proposed.setValue(QString(), QStringLiteral("Content-Length"));
    }
    if (credentialOrigin(target) != credentialOrigin(request.url())) {
        proposed.setValue(QString(), QStringLiteral("Authorization"));
        proposed.setValue(QString(), QStringLiteral("Cookie"));
    } else if (target.userInfo().isEmpty() && !request.url().userInfo().isEmpty()) {
        QUrl withPassword = target;
        withPassword.setUserInfo(request.url().userInfo());
        proposed.setURL(withPassword);
    }
    return proposed;
}

// The first header of the request that cannot go on the wire as it is: a name that is not an
// HTTP token, or a value holding a line break or NUL, which would end the header there and
// start others (a token from a server's answer, say). None: an empty text.
QString unsendableHeader(const URLRequest &request)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    for (const auto &header : request.allHTTPHeaderFields()) {
        if (!token.match(header.first).hasMatch() || header.second.contains(QLatin1Char('\r'))
            || header.second.contains(QLatin1Char('\n')) || header.second.contains(QChar(0)))
            return header.first;
    }
    return QString();
}

} // namespace

ZVBRAFURLConnectionOperation::ZVBRAFURLConnectionOperation(const URLRequest &request)
    : m_request(request)
{
    if (request.url().isEmpty())
        throw std::invalid_argument("Invalid parameter not satisfying: urlRequest");
}

ZVBRAFURLConnectionOperation::~ZVBRAFURLConnectionOperation()
{
    abandonOutputStream();
}

// State ----------------------------------------------------------------------------------

QString ZVBRAFURLConnectionOperation::keyPathForState(State state)
{
    switch (state) {
    case PausedState:
        return QStringLiteral("isPaused");
    case ReadyState:
        return QStringLiteral("isReady");
    case ExecutingState:
        return QStringLiteral("isExecuting");
    case FinishedState:
        return QStringLiteral("isFinished");
    }
    return QStringLiteral("state");
}

void ZVBRAFURLConnectionOperation::setState(State state)
{
    {
        QMutexLocker locker(&m_lock);
        bool allowed = true;
        switch (m_state) {
        case PausedState:
            allowed = state == ReadyState;
            break;
        case ReadyState:
            allowed = state == PausedState || state == ExecutingState
                || (state == FinishedState && isCancelled());
            break;
        case ExecutingState:
            allowed = state == PausedState || state == FinishedState;
            break;
        case FinishedState:
            allowed = false;
            break;
        }
        if (!allowed)
            return;
        m_state = state;
    }
    stateDidChange();
}

bool ZVBRAFURLConnectionOperation::isReady() const
{
    QMutexLocker locker(&m_lock);
    return m_state == ReadyState && Operation::isReady();
}

bool ZVBRAFURLConnectionOperation::isExecuting() const
{
    QMutexLocker locker(&m_lock);
    return m_state == ExecutingState;
}

bool ZVBRAFURLConnectionOperation::isFinished() const
{
    QMutexLocker locker(&m_lock);
    return m_state == FinishedState;
}

bool ZVBRAFURLConnectionOperation::isPaused() const
{
    QMutexLocker locker(&m_lock);
    return m_state == PausedState;
}

void ZVBRAFURLConnectionOperation::postNotification(const char *name)
{
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), this);
}

void ZVBRAFURLConnectionOperation::start()
{
    QMutexLocker locker(&m_lock);
    if (!isReady())
        return;
    setState(ExecutingState);
    auto self = std::static_pointer_cast<ZVBRAFURLConnectionOperation>(shared_from_this());
    onNetworkThread([self]() { self->operationDidStart(); });
}

void ZVBRAFURLConnectionOperation::operationDidStart()
{
    {
        QMutexLocker locker(&m_lock);
        if (!isCancelled())
            startConnection(m_request);
    }
    postNotification(ZVBRAFNetworkingOperationDidStartNotification);
    QMutexLocker locker(&m_lock);
    if (isCancelled() && m_state != FinishedState && !m_connection) {
        m_error = cancelledError();
        finish();
    }
}

void ZVBRAFURLConnectionOperation::finish()
{
    setState(FinishedState);
    postNotification(ZVBRAFNetworkingOperationDidFinishNotification);
}

NetworkError ZVBRAFURLConnectionOperation::cancelledError() const
{
    QMutexLocker locker(&m_lock);
    QVariantMap userInfo;
    if (!m_request.url().isEmpty())
        userInfo.insert(QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url());
    return NetworkError(QString::fromLatin1(NSURLErrorDomain), URLErrorCancelled, userInfo);
}

void ZVBRAFURLConnectionOperation::cancel()
{
    QMutexLocker locker(&m_lock);
    if (m_state == FinishedState || isCancelled())
        return;
    markCancelled();
    stateDidChange();
    auto self = std::static_pointer_cast<ZVBRAFURLConnectionOperation>(shared_from_this());
    onNetworkThread([self]() { self->cancelConnection(); });
}

void ZVBRAFURLConnectionOperation::cancelConnection()
{
    QMutexLocker locker(&m_lock);
    const NetworkError error = cancelledError();
    if (m_state != FinishedState && m_connection) {
        dropConnection();
        connectionDidFail(error);
    }
}

void ZVBRAFURLConnectionOperation::pause()
{
    QMutexLocker locker(&m_lock);
    if (m_state == PausedState || m_state == FinishedState || isCancelled())
        return;
    if (m_state == ExecutingState) {
        // From here on nothing more is written (the callbacks leave a paused operation alone),
        // so what was read is exactly what the resumed transfer must fit.
        m_resumed = true;
        auto self = std::static_pointer_cast<ZVBRAFURLConnectionOperation>(shared_from_this());
        onNetworkThread([self]() {
            QMutexLocker locker(&self->m_lock);
            self->dropConnection();
        });
        postNotification(ZVBRAFNetworkingOperationDidFinishNotification);
    }
    setState(PausedState);
}

void ZVBRAFURLConnectionOperation::resume()
{
    QMutexLocker locker(&m_lock);
    if (m_state != PausedState)
        return;
    setState(ReadyState);
    start();
}

// Transfer, on the network thread ----------------------------------------------------------

QByteArray ZVBRAFURLConnectionOperation::trustPolicy() const
{
    QMutexLocker locker(&m_lock);
    switch (m_pinningMode) {
    case AFSSLPinningModeNone:
        return m_allowsInvalidSSLCertificate ? QByteArrayLiteral("any certificate")
                                             : QByteArrayLiteral("platform trust");
    case AFSSLPinningModePublicKey:
    case AFSSLPinningModeCertificate: {
        // Pinning ignores the allowance; the pins decide, so they are part of the policy.
        QCryptographicHash pins(QCryptographicHash::Sha256);
        for (const QByteArray &certificate : pinnedCertificates()) {
            pins.addData(QByteArray::number(certificate.size()) + ':');
            pins.addData(certificate);
        }
        return QByteArrayLiteral("pinned ") + QByteArray::number(int(m_pinningMode)) + ' '
            + pins.result().toHex();
    }
    }
    return QByteArray();
}

void ZVBRAFURLConnectionOperation::startConnection(const URLRequest &request)
{
    dropConnection();
    if (const QString header = unsendableHeader(request); !header.isEmpty()) {
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorBadURL,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey),
                             ZVBRAFNetworking::localizedString(
                                 QStringLiteral("The request was not sent: its header \"%1\" holds a line break or "
                                                "a character no header may hold."))
                                 .arg(header)},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        error.setFailingURLRequest(request);
        connectionDidFail(error);
        return;
    }
    m_connection = std::make_unique<Connection>();
    Connection &connection = *m_connection;
    connection.currentRequest = request;
    // Connections are reused only within a trust policy (see NetworkThread).
    // A transport also remembers the credentials it sent, and sends them again, before
    // asking, to the servers that took them: an operation that must not use them, or whose
    // own credential must go first, gets a transport of its own, which keeps nothing.
    QNetworkAccessManager *manager = nullptr;
    if (m_challengeBlock || !m_shouldUseCredentialStorage || !m_credential.isNull()) {
        connection.ownManager = makeNetworkManager();
        manager = connection.ownManager;
    } else {
        manager = networkManager(trustPolicy());
    }
    NetworkThread *state = networkThreadState();
    if (!manager->property("answersAuthentication").toBool()) {
        manager->setProperty("answersAuthentication", true);
        QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, state->context,
                         [state](QNetworkReply *reply, QAuthenticator *authenticator) {
                             if (auto operation = state->replies.value(reply).lock())
                                 operation->answerAuthentication(reply, authenticator);
                         });
    }

    QNetworkRequest networkRequest = request.networkRequest();
    // Asked for here, the transport leaves the compressed body to this operation (see
    // Connection::decoder); a request that names its own encodings gets the body as sent.
    if (!networkRequest.hasRawHeader("Accept-Encoding")) {
        networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
        connection.decodesContent = true;
    }
    // Redirects are followed here, not by the transport, which would send the request's
    // credentials on to wherever the redirect leads.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A password in the address is kept by the transport as one it was asked for.
    if (!request.url().userName().isEmpty())
        rememberCredentialFor(manager, request.url());

    // A multipart body is sent from a fresh copy each time, so that a resumed or repeated
    // transfer reads it from the start.
    std::shared_ptr<QIODevice> body = request.HTTPBodyStream();
    if (auto multipart = std::dynamic_pointer_cast<ZVBRAFMultipartBodyStream>(body)) {
        body = multipart->copy();
        body->open(QIODevice::ReadOnly);
        // Its length is announced, so it goes out as it is read rather than being gathered
        // in memory first.
        if (networkRequest.header(QNetworkRequest::ContentLengthHeader).isValid())
            networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    } else if (body) {
        if (!body->isOpen())
            body->open(QIODevice::ReadOnly);
        else if (!body->isSequential())
            body->seek(0);
    }
    connection.body = body;

    const QByteArray method = request.HTTPMethod().toLatin1();
    QNetworkReply *reply = nullptr;
    if (method == "HEAD")
        reply = manager->head(networkRequest);
    else if (body)
        reply = manager->sendCustomRequest(networkRequest, method, body.get());
    else if (!request.HTTPBody().isEmpty())
        reply = manager->sendCustomRequest(networkRequest, method, request.HTTPBody());
    else
        reply = manager->sendCustomRequest(networkRequest, method);
    connection.reply = reply;

    auto self = std::static_pointer_cast<ZVBRAFURLConnectionOperation>(shared_from_this());
    networkThreadState()->replies.insert(reply, self);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [self, reply]() { self->connectionDidReceiveResponse(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [self, reply]() { self->connectionDidReceiveData(reply); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [self](qint64 sent, qint64 total) { self->connectionDidSendBodyData(sent, total); });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [self, reply](const QList<QSslError> &errors) {
                         if (self->evaluateServerTrust(reply, errors))
                             reply->ignoreSslErrors();
                     });
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [self, reply]() {
        QMutexLocker locker(&self->m_lock);
        if (!self->m_connection || self->m_connection->reply != reply)
            return;
        // The transport may go on after errors this operation refused, when an earlier
        // operation accepted them for the same server: the refusal stands all the same.
        if (self->m_connection->trustRejected)
            reply->abort();
        else if (!self->m_connection->trustEvaluated) {
            // No errors were reported; judge the chain afresh rather than trust that silence.
            const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
            if (!self->evaluateServerTrust(reply, QSslCertificate::verify(chain, reply->url().host())))
                reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [self, reply]() { self->connectionDidFinish(reply); });
}

void ZVBRAFURLConnectionOperation::dropConnection()
{
    if (!m_connection)
        return;
    std::unique_ptr<Connection> connection = std::move(m_connection);
    if (QNetworkReply *reply = connection->reply) {
        networkThreadState()->replies.remove(reply);
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    // Its connections close with it.
    if (QNetworkAccessManager *manager = connection->ownManager)
        manager->deleteLater();
}

void ZVBRAFURLConnectionOperation::connectionDidFail(const NetworkError &error)
{
    QMutexLocker locker(&m_lock);
    m_error = error;
    abandonOutputStream();
    dropConnection();
    finish();
}

void ZVBRAFURLConnectionOperation::connectionDidReceiveResponse(QNetworkReply *reply)
{
    QMutexLocker locker(&m_lock);
    if (!m_connection || m_connection->reply != reply || m_state != ExecutingState)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_response = URLResponse::fromReply(reply);
    m_responseString.reset();
    m_responseStringEncoding.reset();
    if (const QString pastLimits = headerPastLimits(reply); !pastLimits.isEmpty()) {
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorBadServerResponse,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey), pastLimits},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        error.setFailingURLRequest(m_request);
        error.setFailingURLResponse(*m_response);
        connectionDidFail(error);
        return;
    }
    if (!statesOneLength(reply)) {
        NetworkError error(
            QString::fromLatin1(NSURLErrorDomain), URLErrorBadServerResponse,
            {{QString::fromLatin1(NSLocalizedDescriptionKey),
              ZVBRAFNetworking::localizedString(QStringLiteral(
                  "The server did not state one length for the body of its answer."))},
             {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        error.setFailingURLRequest(m_request);
        error.setFailingURLResponse(*m_response);
        connectionDidFail(error);
        return;
    }
    if (isRedirectStatus(status.toInt()) && !redirectTarget(reply)) {
        // Nowhere to go: asking again would only bring the same answer, round and round.
        NetworkError error(
            QString::fromLatin1(NSURLErrorDomain), URLErrorBadServerResponse,
            {{QString::fromLatin1(NSLocalizedDescriptionKey),
              ZVBRAFNetworking::localizedString(
                  QStringLiteral("The server answered %1, a redirect, without a Location to follow."))
                  .arg(status.toInt())},
             {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        error.setFailingURLRequest(m_request);
        error.setFailingURLResponse(*m_response);
        connectionDidFail(error);
        return;
    }
    if (m_connection->decodesContent)
        m_connection->decoder = ContentDecoder::forEncoding(reply->rawHeader("Content-Encoding"));
    m_connection->holdingRedirectBody = isRedirectStatus(status.toInt());
    if (!m_connection->holdingRedirectBody && !takeResumedResponse(reply))
        return;
    openOutputStream();
}

namespace {

// The first byte of a "Content-Range: bytes first-last/length" value; none for any other form.
std::optional<qint64> contentRangeStart(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    const qint64 last = match.captured(2).toLongLong(&lastOk);
    if (!firstOk || !lastOk || last < first)
        return std::nullopt;
    return first;
}

} // namespace

bool ZVBRAFURLConnectionOperation::takeResumedResponse(QNetworkReply *reply)
{
    if (!m_resumed)
        return true;
    m_resumed = false;
    const std::optional<qint64> offset = std::exchange(m_resumeOffset, std::nullopt);
    const int status = m_response && m_response->isHTTP() ? m_response->statusCode() : 200;
    if (offset && status == 206) {
        // The rest of the body, if it starts where what was read ends.
        const std::optional<qint64> first = contentRangeStart(m_response->valueForHeader(QStringLiteral("Content-Range")));
        if (first && *first == *offset && outputStreamOffset() == *offset)
            return true;
    }
    if (!offset || status == 200) {
        // The whole body: it replaces what was read rather than follow it.
        if (dropBytesRead())
            return true;
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorCannotWriteToFile,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey),
                             ZVBRAFNetworking::localizedString(
                                 QStringLiteral("The output stream cannot drop the bytes read before the pause."))},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        connectionDidFail(error);
        return false;
    }
    NetworkError error(QString::fromLatin1(ZVBRAFNetworkingErrorDomain), URLErrorBadServerResponse,
                       {{QString::fromLatin1(NSLocalizedDescriptionKey),
                         ZVBRAFNetworking::localizedString(
                             QStringLiteral("Expected a 206 response from byte %1 or a 200 response to the resumed request, got %2"))
                             .arg(*offset)
                             .arg(status)},
                        {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
    error.setFailingURLRequest(m_request);
    if (m_response)
        error.setFailingURLResponse(*m_response);
    Q_UNUSED(reply);
    connectionDidFail(error);
    return false;
}

bool ZVBRAFURLConnectionOperation::dropBytesRead()
{
    std::shared_ptr<QIODevice> kept = outputStream();
    QIODevice *stream = writtenStream();
    if (auto *buffer = dynamic_cast<QBuffer *>(stream)) {
        buffer->buffer().clear();
        if (buffer->isOpen())
            buffer->seek(0);
    } else if (auto *file = dynamic_cast<QFileDevice *>(stream)) {
        if (!file->resize(0))
            return false;
        if (file->isOpen())
            file->seek(0);
    } else if (stream->isOpen() && stream->pos() > 0) {
        // No way to take back what a stream of another kind was given.
        return false;
    }
    m_totalBytesRead = 0;
    return true;
}

void ZVBRAFURLConnectionOperation::connectionDidReceiveData(QNetworkReply *reply)
{
    QMutexLocker locker(&m_lock);
    if (!m_connection || m_connection->reply != reply || m_state != ExecutingState)
        return;
    if (!reply->isOpen())
        return;
    QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    if (ContentDecoder *decoder = m_connection->decoder.get()) {
        QByteArray decoded;
        QString reason;
        if (!decoder->decode(chunk, decoded, &reason)) {
            failDecoding(reason);
            return;
        }
        chunk = decoded;
        if (chunk.isEmpty())
            return;
    }
    if (m_connection->holdingRedirectBody) {
        m_connection->redirectBody.append(chunk);
        return;
    }
    if (!writeToOutputStream(chunk))
        return;
    const qint64 total = m_totalBytesRead += chunk.size();
    const qint64 expected = m_response ? m_response->expectedContentLength() : -1;
    if (DownloadProgressBlock progress = m_downloadProgress) {
        const quint64 length = quint64(chunk.size());
        Dispatch::async(nullptr, [progress, length, total, expected]() { progress(length, total, expected); });
    }
}

void ZVBRAFURLConnectionOperation::connectionDidSendBodyData(qint64 sent, qint64 total)
{
    QMutexLocker locker(&m_lock);
    if (!m_connection || sent <= m_connection->lastBytesSent)
        return;
    const qint64 now = sent - m_connection->lastBytesSent;
    m_connection->lastBytesSent = sent;
    if (UploadProgressBlock progress = m_uploadProgress)
        Dispatch::async(nullptr, [progress, now, sent, total]() { progress(now, sent, total); });
}

void ZVBRAFURLConnectionOperation::connectionDidFinish(QNetworkReply *reply)
{
    QMutexLocker locker(&m_lock);
    if (!m_connection || m_connection->reply != reply || m_state != ExecutingState)
        return;
    connectionDidReceiveData(reply);
    if (!m_connection)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);

    if (m_connection->trustRejected) {
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorServerCertificateUntrusted,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey),
                             QStringLiteral("The certificate for this server is invalid.")},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        connectionDidFail(error);
        return;
    }
    // A body cut short (a connection closed or reset before the length announced, a chunked
    // body broken off) fails the transfer, however far it got.
    if (reply->error() != QNetworkReply::NoError && !namesTheStatusOnly(reply->error(), status)) {
        int code = urlErrorCodeFor(reply->error());
        if (reply->error() == QNetworkReply::SslHandshakeFailedError && m_connection->trustEvaluated)
            code = URLErrorServerCertificateUntrusted;
        // Aborts of this operation's own making never get here (their replies are dropped
        // first), so a cancelled reply is the transport's stall timeout or a refused challenge.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            code = m_connection->authenticationCancelled ? URLErrorUserCancelledAuthentication : URLErrorTimedOut;
        // A body that could not be read (a form's file gone or unreadable) stops the upload:
        // the transport knows only that, the body knows why.
        QString reason = reply->errorString();
        if (auto multipart = std::dynamic_pointer_cast<ZVBRAFMultipartBodyStream>(m_connection->body);
            multipart && !multipart->streamError().isEmpty())
            reason = multipart->streamError();
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), code,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey), reason},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        connectionDidFail(error);
        return;
    }

    if (m_connection->holdingRedirectBody && m_response) {
        const QUrl target = redirectTarget(reply).value_or(QUrl());
        const URLRequest proposed = redirectedRequest(m_connection->currentRequest, target, status.toInt());
        std::optional<URLRequest> next;
        if (RedirectResponseBlock redirect = m_redirectBlock)
            next = redirect(*this, proposed, *m_response);
        else if (followsByDefault(m_connection->currentRequest.url(), target))
            next = proposed;
        if (!m_connection)
            return;
        if (next && m_connection->redirectCount < MaximumRedirects) {
            const int redirects = m_connection->redirectCount + 1;
            startConnection(*next);
            if (m_connection)
                m_connection->redirectCount = redirects;
            return;
        }
        if (next) {
            // A redirect still to follow after so many goes round in a loop: that is the
            // failure, not the last redirect's answer.
            NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorHTTPTooManyRedirects,
                               {{QString::fromLatin1(NSLocalizedDescriptionKey),
                                 ZVBRAFNetworking::localizedString(QStringLiteral("too many HTTP redirects"))},
                                {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
            error.setFailingURLRequest(m_request);
            error.setFailingURLResponse(*m_response);
            connectionDidFail(error);
            return;
        }
        // Not followed: the redirect is the answer, body and all.
        m_connection->holdingRedirectBody = false;
        if (!takeResumedResponse(reply))
            return;
        const QByteArray held = m_connection->redirectBody;
        if (!writeToOutputStream(held))
            return;
        m_totalBytesRead += held.size();
    }

    // A compressed body that stops before its stream ends was cut short, whatever the
    // transport saw of its length.
    if (const ContentDecoder *decoder = m_connection->decoder.get();
        decoder && decoder->hasInput() && !decoder->isComplete()) {
        failDecoding(ZVBRAFNetworking::localizedString(QStringLiteral("The compressed body ended before its end.")));
        return;
    }
    if (!m_response && status.isValid())
        m_response = URLResponse::fromReply(reply);
    // The header is judged again here: a response whose header came with its whole body in one
    // read may reach this point without having been judged when it arrived.
    if (const QString pastLimits = headerPastLimits(reply); !pastLimits.isEmpty()) {
        NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorBadServerResponse,
                           {{QString::fromLatin1(NSLocalizedDescriptionKey), pastLimits},
                            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
        error.setFailingURLRequest(m_request);
        if (m_response)
            error.setFailingURLResponse(*m_response);
        connectionDidFail(error);
        return;
    }
    std::shared_ptr<QIODevice> stream = outputStream();
    if (auto *buffer = dynamic_cast<QBuffer *>(stream.get()))
        m_responseData = buffer->data();
    m_responseString.reset();
    if (!closeOutputStreamWhole())
        return;
    // A credential the server took is kept for the operations that use the storage.
    const Connection &connection = *m_connection;
    if (m_shouldUseCredentialStorage && !connection.answeredCredential.isNull() && m_response
        && m_response->isHTTP() && m_response->statusCode() != 401)
        storeCredentialFor(connection.currentRequest.url(), connection.answeredRealm, connection.answeredCredential);
    cacheResponse();
    dropConnection();
    finish();
}

void ZVBRAFURLConnectionOperation::failDecoding(const QString &reason)
{
    NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorCannotDecodeContentData,
                       {{QString::fromLatin1(NSLocalizedDescriptionKey), reason},
                        {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
    if (m_response)
        error.setFailingURLResponse(*m_response);
    connectionDidFail(error);
}

void ZVBRAFURLConnectionOperation::failWritingOutputStream(const QString &reason)
{
    NetworkError error(QString::fromLatin1(NSURLErrorDomain), URLErrorCannotWriteToFile,
                       {{QString::fromLatin1(NSLocalizedDescriptionKey), reason},
                        {QString::fromLatin1(NSURLErrorFailingURLErrorKey), m_request.url()}});
    connectionDidFail(error);
}

QIODevice *ZVBRAFURLConnectionOperation::writtenStream() const
{
    QMutexLocker locker(&m_lock);
    if (m_saveFile)
        return m_saveFile.get();
    return outputStream().get();
}

bool ZVBRAFURLConnectionOperation::openOutputStream()
{
    std::shared_ptr<QIODevice> stream = outputStream();
    if (writtenStream()->isOpen())
        return true;
    bool opened = false;
    QString reason;
    if (auto *saveFile = dynamic_cast<QSaveFile *>(stream.get())) {
        opened = saveFile->open(QIODevice::WriteOnly);
        reason = saveFile->errorString();
    } else if (auto *file = dynamic_cast<QFile *>(stream.get()); file && !dynamic_cast<QTemporaryFile *>(file)) {
        // Written beside the file, which keeps what it holds until every byte has come: a
        // download never appends to an older one, and one that fails leaves it whole.
        m_saveFile = std::make_unique<QSaveFile>(file->fileName());
        opened = m_saveFile->open(QIODevice::WriteOnly);
        reason = m_saveFile->errorString();
        if (!opened)
            m_saveFile.reset();
    } else {
        opened = stream->open(QIODevice::WriteOnly | QIODevice::Append);
        reason = stream->errorString();
    }
    if (!opened)
        failWritingOutputStream(reason);
    return opened;
}

bool ZVBRAFURLConnectionOperation::writeToOutputStream(const QByteArray &bytes)
{
    if (!openOutputStream())
        return false;
    QIODevice *stream = writtenStream();
    // A write may take only part of the bytes before the stream says why; the next one tells.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = stream->write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            failWritingOutputStream(stream->errorString());
            return false;
        }
        written += count;
    }
    return true;
}

bool ZVBRAFURLConnectionOperation::closeOutputStreamWhole()
{
    std::shared_ptr<QIODevice> kept = outputStream();
    // An empty body opens it only here: it replaces a file all the same.
    if (!openOutputStream())
        return false;
    QIODevice *stream = writtenStream();
    if (auto *saveFile = dynamic_cast<QSaveFile *>(stream)) {
        // An answer the operation fails (a status it does not accept, say) must not take the
        // place of what the file held.
        if (!error().isNull()) {
            abandonOutputStream();
            return true;
        }
        QString reason;
        const bool committed = SafeSave::commit(*saveFile, &reason);
        m_saveFile.reset();
        if (!committed) {
            failWritingOutputStream(reason);
            return false;
        }
        return true;
    }
    if (!stream->isOpen())
        return true;
    auto *file = dynamic_cast<QFileDevice *>(stream);
    if (file) {
        // A flush may write only part of the buffer before the disk says why; the second
        // tells why, or finishes.
        const bool flushed = (file->flush() && file->bytesToWrite() == 0) || (file->flush() && file->bytesToWrite() == 0);
        if (!flushed || file->error() != QFileDevice::NoError) {
            failWritingOutputStream(file->errorString());
            return false;
        }
    }
    stream->close();
    if (file && file->error() != QFileDevice::NoError) {
        failWritingOutputStream(file->errorString());
        return false;
    }
    return true;
}

void ZVBRAFURLConnectionOperation::abandonOutputStream()
{
    QMutexLocker locker(&m_lock);
    if (!m_outputStream)
        return;
    if (auto *saveFile = dynamic_cast<QSaveFile *>(writtenStream())) {
        if (saveFile->isOpen()) {
            saveFile->cancelWriting();
            saveFile->commit(); // removes the file written beside the target, as writing was cancelled
        }
        m_saveFile.reset();
    } else if (m_outputStream->isOpen()) {
        m_outputStream->close();
    }
}

void ZVBRAFURLConnectionOperation::cacheResponse()
{
    // Only a body read into memory is known whole: one streamed elsewhere is not proposed.
    if (!m_response || !dynamic_cast<QBuffer *>(m_outputStream.get()))
        return;
    const URLRequest request = m_connection->currentRequest;
    // Sent with a credential: at the server's asking, or unasked, one the transport kept for
    // the server.
    QNetworkReply *reply = m_connection->reply;
    const bool authenticated = !m_connection->answeredCredential.isNull()
        || (reply && remembersCredentialFor(reply->manager(), request.url()));
    const std::optional<CachedURLResponse> proposed
        = URLCache::proposedCachedResponse(request, *m_response, m_responseData, authenticated);
    if (!proposed)
        return;
    std::optional<CachedURLResponse> kept;
    if (CacheResponseBlock block = m_cacheResponseBlock)
        kept = block(*this, *proposed);
    else if (!isCancelled())
        kept = proposed;
    if (kept)
        URLCache::sharedURLCache().storeCachedResponse(*kept, request);
}

QString credentialOrigin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int schemePort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char(':')
        + QString::number(url.port(schemePort));
}

namespace {
QString storageKey(const QUrl &url, const QString &realm)
{
    return credentialOrigin(url) + QLatin1Char('\n') + realm;
}
} // namespace

URLCredential storedCredentialFor(const QUrl &url, const QString &realm)
{
    return networkThreadState()->credentials.value(storageKey(url, realm));
}

void storeCredentialFor(const QUrl &url, const QString &realm, const URLCredential &credential)
{
    networkThreadState()->credentials.insert(storageKey(url, realm), credential);
}

void rememberCredentialFor(QNetworkAccessManager *manager, const QUrl &url)
{
    if (!manager)
        return;
    QStringList origins = manager->property(RememberedCredentialOrigins).toStringList();
    const QString origin = credentialOrigin(url);
    if (!origins.contains(origin))
        manager->setProperty(RememberedCredentialOrigins, origins << origin);
}

bool remembersCredentialFor(const QNetworkAccessManager *manager, const QUrl &url)
{
    return manager && manager->property(RememberedCredentialOrigins).toStringList().contains(credentialOrigin(url));
}

// Process-wide -----------------------------------------------------------------------------

QThread *ZVBRAFURLConnectionOperation::networkRequestThread()
{
    return networkThreadState()->thread;
}

QList<QByteArray> ZVBRAFURLConnectionOperation::pinnedCertificates()
{
    QMutexLocker locker(&pinsMutex);
    if (!pinnedCertificateData)
        pinnedCertificateData = loadBundledCertificates();
    return *pinnedCertificateData;
}

QList<QByteArray> ZVBRAFURLConnectionOperation::pinnedPublicKeys()
{
    QList<QByteArray> keys;
    for (const QByteArray &der : pinnedCertificates()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(der, QSsl::Der);
        if (certificates.isEmpty())
            continue;
        const QByteArray key = SSLPinning::publicKeyData(certificates.first());
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

void ZVBRAFURLConnectionOperation::setPinnedCertificates(const QList<QByteArray> &certificates)
{
    QMutexLocker locker(&pinsMutex);
    pinnedCertificateData = certificates;
}
