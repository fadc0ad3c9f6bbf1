#pragma once

#include "TestDeadline.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A request as the local server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    QByteArray path() const { return target.split('?').first(); }
    QByteArray query() const;
};

// What the local server answers.
struct CannedResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Never answers (until released), for cancelling.
    bool hold = false;
    // Sends the headers and this many bytes of the body, then waits until released (or
    // reset).
    int partialBytes = -1;

    static CannedResponse text(const QByteArray &body, const QByteArray &contentType = "text/plain",
                               int status = 200);
};

// An HTTP/1.1 server on 127.0.0.1 inside the test, on a free port no earlier server of the
// process had (so a client's remembered credentials and connections are not its), answering
// from a handler.
// With a certificate and key it speaks TLS. Every answer closes its connection unless
// keepAlive is set; then a connection stays open for further requests. connectionCount tells
// how many connections the clients opened (with TLS, also those refused in the handshake).
// An answer's body goes as given: one that names a Transfer-Encoding gets no Content-Length.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<CannedResponse(const RecordedRequest &)>;

    // Where and how a server listens.
    struct Listening
    {
        // Another loopback address (127.0.0.2) makes another host on this machine.
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0; // any free one no earlier server had
        // With a certificate chain (leaf first) and key, both on the one port: a client that
        // opens with a TLS handshake speaks TLS, any other plain HTTP.
        QList<QByteArray> certificateChainPem;
        QByteArray keyPem;
    };

    LocalHttpServer();
    // TLS with the fixture certificate chain (leaf first) and key.
    LocalHttpServer(const QList<QByteArray> &certificateChainPem, const QByteArray &keyPem);
    explicit LocalHttpServer(const Listening &listening);
    ~LocalHttpServer() override;

    // With "http" or "https" first for a server that speaks both.
    QUrl baseUrl() const;
    QUrl baseUrl(const QString &scheme) const;
    quint16 port() const;
    bool isListening() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers requests for `path` (without query) with `response`; others get 404.
    void route(const QByteArray &path, const CannedResponse &response);

    QList<RecordedRequest> requests;
    int connectionCount = 0;
    bool keepAlive = false;

    // Sends what held and partial answers still owe, and closes them.
    void releaseHeld();
    // Breaks off held and partial answers with a connection reset, sending nothing more.
    void resetHeld();

private:
    void listen(const QHostAddress &address, quint16 port);
    void accept(QTcpSocket *socket);
    void readFrom(QTcpSocket *socket);
    // Takes one whole request off the socket's buffer and answers it; false when there is
    // none yet, or when the connection closes after its answer.
    bool readRequestFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHostAddress m_address = QHostAddress(QHostAddress::LocalHost);
    Handler m_handler;
    QHash<QByteArray, CannedResponse> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_owed;
};

// Runs the event loop until `done` holds or `milliseconds` pass; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int milliseconds = TestDeadline::EventMs);
// The contents of a file under tests/framework/http/fixtures.
QByteArray httpFixture(const QString &name);
