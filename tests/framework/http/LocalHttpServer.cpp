/*
 * Runs an HTTP/1.1 server inside the test process. It records each request and answers it from a
 * handler, from a route table, or with a 404. The listening server is a plain QTcpServer, a
 * QSslServer for TLS, or an EitherProtocolServer for both on one port. It hands each ready socket
 * to accept, which wires readyRead into readFrom. readFrom adds the bytes to the socket's entry in
 * m_buffers, and readRequestFrom cuts whole requests off that buffer, records them and calls
 * answer. Held and partial answers park their unsent bytes in m_owed until releaseHeld writes them
 * or resetHeld aborts the connection.
 */
#include "LocalHttpServer.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>

#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

// Matches names ignoring case and returns the first match, so a repeated header yields only its
// first value; an absent header gives an empty array.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QByteArray RecordedRequest::query() const
{
    // Everything after the first '?': for "/a?x=1?y" this is "x=1?y"; a target without '?' gives
    // an empty array.
    const int mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

CannedResponse CannedResponse::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    CannedResponse response;
    response.status = status;
    response.body = body;
    // An empty contentType adds no header, so answer then sends only Content-Length and
    // Connection.
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});
    return response;
}

namespace {

// Installs the chain in the order given, so the leaf must come first, and reads the key as an RSA
// key in PEM. VerifyNone means the server asks clients for no certificate.
QSslConfiguration serverConfiguration(const QList<QByteArray> &certificateChainPem, const QByteArray &keyPem)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> chain;
    for (const QByteArray &pem : certificateChainPem)
        chain.append(QSslCertificate(pem, QSsl::Pem));
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(QSslKey(keyPem, QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Speaks TLS to a client that opens with a handshake record and plain HTTP to any other: it
// looks at the first byte the client sent, leaving it to be read, before making the socket.
class EitherProtocolServer : public QTcpServer
{
public:
    EitherProtocolServer(const QSslConfiguration &configuration, QObject *parent)
        : QTcpServer(parent)
        , m_configuration(configuration)
    {}

protected:
    // Waits for the client's first readable byte instead of wrapping the descriptor at once,
    // because the protocol is chosen from that byte; a connection that sends nothing never becomes
    // a socket.
    void incomingConnection(qintptr descriptor) override
    {
        auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor]() {
            // Disabled at once so the lambda runs a single time per connection; deleteLater is
            // used because the notifier is still emitting.
            notifier->setEnabled(false);
            notifier->deleteLater();
            char first = 0;
            // MSG_PEEK leaves the byte in the kernel buffer, so the TLS layer or the HTTP reader
            // still reads it first. A failed or empty recv counts as plain HTTP.
            const bool handshake = ::recv(int(descriptor), &first, 1, MSG_PEEK) == 1 && first == 0x16;
            auto *socket = new QSslSocket(this);
            // If the socket does not take the descriptor, the descriptor is still this server's,
            // so it is closed here.
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                ::close(int(descriptor));
                return;
            }
            if (handshake) {
                socket->setSslConfiguration(m_configuration);
                socket->startServerEncryption();
            }
            // The socket is queued while any handshake is still running; accept counts it, because
            // this server is only built by the Listening constructor, where m_tls stays false.
            addPendingConnection(socket);
        });
    }

private:
    QSslConfiguration m_configuration;
};

} // namespace

// Plain HTTP on an automatic loopback port: a default Listening has no certificate, so a
// QTcpServer is made.
LocalHttpServer::LocalHttpServer()
    : LocalHttpServer(Listening {})
{}

// m_tls makes baseUrl() give https and leaves the counting of connections to the handshake signal
// instead of accept.
LocalHttpServer::LocalHttpServer(const QList<QByteArray> &certificateChainPem, const QByteArray &keyPem)
    : m_tls(true)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(serverConfiguration(certificateChainPem, keyPem));
    // Counted when the handshake starts, so that a connection the client refuses counts too.
    connect(server, &QSslServer::startedEncryptionHandshake, this, [this]() { ++connectionCount; });
    m_server = server;
    listen(QHostAddress(QHostAddress::LocalHost), 0);
}

LocalHttpServer::LocalHttpServer(const Listening &listening)
{
    // With a certificate, both protocols share the port and m_tls stays false, so baseUrl() gives
    // http and an https URL needs baseUrl("https").
    if (listening.certificateChainPem.isEmpty())
        m_server = new QTcpServer(this);
    else
        m_server = new EitherProtocolServer(serverConfiguration(listening.certificateChainPem, listening.keyPem), this);
    listen(listening.address, listening.port);
}

void LocalHttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Kept for baseUrl, which builds URLs from the address asked for rather than from the server.
    m_address = address;
    // Told once a connection is ready to take, with TLS once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this]() {
        // Drains every queued socket, because one signal may stand for several connections.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    // A failure to listen shows only through isListening(), and then the loop below does not run.
    m_server->listen(address, port);
    // A server of its own is one no client of this process has seen: a transport remembers
    // credentials and connections by host and port, so a port an earlier server had would
    // make the new server that one's heir. Such a port the system offers again is held while
    // another is asked for.
    static QSet<quint16> portsHad;
    // Servers that occupy the skipped ports while m_server asks again; they close when the vector
    // goes out of scope at the end of listen.
    std::vector<std::unique_ptr<QTcpServer>> held;
    // Only an automatic port is chosen again; an explicit port is kept even if an earlier server
    // had it. For example, if the system offers 40001 and 40001 is in portsHad, a holder takes
    // 40001 and listen(…, 0) must return another port. After 64 tries the current port is kept.
    while (port == 0 && m_server->isListening() && portsHad.contains(m_server->serverPort()) && held.size() < 64) {
        const quint16 had = m_server->serverPort();
        m_server->close();
        held.push_back(std::make_unique<QTcpServer>());
        held.back()->listen(address, had);
        m_server->listen(address, 0);
    }
    if (m_server->isListening())
        portsHad.insert(m_server->serverPort());
}

LocalHttpServer::~LocalHttpServer() = default;

QUrl LocalHttpServer::baseUrl() const
{
    // m_tls is only set by the certificate constructor.
    return baseUrl(QString::fromLatin1(m_tls ? "https" : "http"));
}

QUrl LocalHttpServer::baseUrl(const QString &scheme) const
{
    return QUrl(QStringLiteral("%1://%2:%3/").arg(scheme, m_address.toString()).arg(port()));
}

bool LocalHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

void LocalHttpServer::route(const QByteArray &path, const CannedResponse &response)
{
    // A later route for the same path replaces the earlier one; a handler, once set, is asked
    // before any route.
    m_routes.insert(path, response);
}

void LocalHttpServer::accept(QTcpSocket *socket)
{
    // With TLS the handshake signal has already counted this connection.
    if (!m_tls)
        ++connectionCount;
    // Parenting to the server makes the server's destruction delete any socket still open.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Drops the buffer keyed by this pointer, so a later socket at the same address starts empty.
    connect(socket, &QObject::destroyed, this, [this, socket]() { m_buffers.remove(socket); });
}

void LocalHttpServer::readFrom(QTcpSocket *socket)
{
    // Bytes of an unfinished request stay in the buffer until a later readyRead completes them.
    m_buffers[socket].append(socket->readAll());
    // A kept-alive connection may carry one request after another.
    while (readRequestFrom(socket)) {
    }
}

bool LocalHttpServer::readRequestFrom(QTcpSocket *socket)
{
    // Guards against a socket whose buffer was already removed when it was destroyed.
    if (!m_buffers.contains(socket))
        return false;
    QByteArray &buffer = m_buffers[socket];
    // Nothing is parsed until the blank line that ends the header block has arrived.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    RecordedRequest request;
    // Splitting on LF alone leaves a CR at each line's end, which the trimmed calls below remove.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // "GET /a?b HTTP/1.1" gives method GET and target /a?b; a shorter request line leaves the
    // missing fields empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Skips lines with no colon or with one at the start, which would give an empty name.
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // The last Content-Length wins, and a value that is not a number counts as 0.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // For example, a header block ending at 100 with Content-Length 10 needs 114 bytes; with
    // fewer, nothing is consumed and the request waits for more data.
    if (buffer.size() < end + 4 + length)
        return false;
    request.body = buffer.mid(end + 4, length);
    // Removes exactly this request, so a pipelined next request stays at the front of the buffer.
    buffer.remove(0, end + 4 + length);
    requests.append(request);
    answer(socket, request);
    // Returning keepAlive lets readFrom go on to the next buffered request; otherwise the loop
    // stops, because this answer closes the connection.
    return keepAlive;
}

void LocalHttpServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    // Handler first, then an exact path match without the query, else a plain-text 404.
    CannedResponse response;
    if (m_handler)
        response = m_handler(request);
    else if (m_routes.contains(request.path()))
        response = m_routes.value(request.path());
    else
        response = CannedResponse::text("not found", "text/plain", 404);

    // The reason phrase is always "Status", e.g. "HTTP/1.1 404 Status".
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    bool hasLength = false;
    for (const auto &h : response.headers) {
        head += h.first + ": " + h.second + "\r\n";
        // A caller's Content-Length or Transfer-Encoding header suppresses the automatic length,
        // so the body is sent exactly as given.
        hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0
            || h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // The Connection header is always last and carries the blank line that ends the head.
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";

    if (response.hold) {
        // The whole answer, head included, is owed and nothing is written yet.
        m_owed.append({socket, head + response.body});
        return;
    }
    if (response.partialBytes >= 0) {
        // For example, a 10-byte body with partialBytes 4 sends the head and 4 bytes and owes the
        // other 6; 0 sends only the head. The socket stays open whatever keepAlive says.
        socket->write(head + response.body.left(response.partialBytes));
        socket->flush();
        m_owed.append({socket, response.body.mid(response.partialBytes)});
        return;
    }
    socket->write(head + response.body);
    // Kept-alive connections are only flushed; otherwise disconnectFromHost closes once the
    // pending bytes are written.
    if (keepAlive)
        socket->flush();
    else
        socket->disconnectFromHost();
}

void LocalHttpServer::releaseHeld()
{
    // Works on a copy and empties m_owed first, so each owed answer is sent a single time.
    const auto owed = m_owed;
    m_owed.clear();
    for (const auto &entry : owed) {
        // The QPointer is null once the socket was destroyed, for example after the client
        // disconnected, and such an entry is skipped.
        if (QTcpSocket *socket = entry.first) {
            socket->write(entry.second);
            // Closes the connection even when keepAlive is set.
            socket->disconnectFromHost();
        }
    }
}

void LocalHttpServer::resetHeld()
{
    const auto owed = m_owed;
    m_owed.clear();
    for (const auto &entry : owed) {
        if (QTcpSocket *socket = entry.first) {
            // Closing with a zero linger time resets the connection rather than ending it.
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            // With the zero linger set above, abort makes the system send a reset instead of an
            // orderly close.
            socket->abort();
        }
    }
}

bool waitUntil(const std::function<bool()> &done, int milliseconds)
{
    // Returns done()'s last value, so a condition that becomes true just as time runs out still
    // counts.
    return QTest::qWaitFor(done, milliseconds);
}

QByteArray httpFixture(const QString &name)
{
    // HTTP_FIXTURES_DIR comes from the build; a missing or unreadable file gives an empty array.
    QFile file(QStringLiteral(HTTP_FIXTURES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
