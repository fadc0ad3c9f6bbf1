#pragma once

#include "AuthenticationChallenge.h"
#include "NetworkError.h"
#include "Operation.h"
#include "URLCache.h"
#include "URLCredential.h"
#include "URLRequest.h"
#include "URLResponse.h"

#include <QRecursiveMutex>
#include <QVariantMap>
#include <optional>

class QIODevice;
class QNetworkReply;
class QSaveFile;
class QThread;

enum AFSSLPinningMode : qint32 {
    AFSSLPinningModeNone = 0,
    AFSSLPinningModePublicKey = 1,
    AFSSLPinningModeCertificate = 2,
};

// Runs one URL request as a concurrent operation. All transport work happens on one shared
// network thread; the body received is written to the output stream (memory unless set);
// progress is reported on the main thread. It can be paused (the transfer stops and starts
// afresh on resume, its answer replacing what had been read), resumed, cancelled, archived
// and copied. Server certificates are judged
// by the platform's trust unless a pinning mode asks for the pinned certificates or keys; a
// kept-alive connection is reused only by operations that judge certificates alike (same
// pinning mode and pins, same allowance, no challenge block or credential of their own,
// using the transport's remembered credentials).
class ZVBRAFURLConnectionOperation : public Operation
{
public:
    enum State : qint16 { PausedState = -1, ReadyState = 1, ExecutingState = 2, FinishedState = 3 };

    // Bytes sent now, sent so far, and to be sent in all.
    using UploadProgressBlock = std::function<void(qint64, qint64, qint64)>;
    // Bytes received now, received so far, and expected in all (-1 when unknown).
    using DownloadProgressBlock = std::function<void(quint64, qint64, qint64)>;
    // Answers every challenge in place of the default handling; runs on the network thread.
    using AuthenticationChallengeBlock = std::function<AuthenticationChallengeAnswer(
        ZVBRAFURLConnectionOperation &, const AuthenticationChallenge &)>;
    // The request to follow a redirect with (none: the redirect response is the answer);
    // runs on the network thread.
    using RedirectResponseBlock = std::function<std::optional<URLRequest>(
        ZVBRAFURLConnectionOperation &, const URLRequest &, const URLResponse &)>;
    // The response to keep in the shared URL cache for the answer proposed (none: nothing is
    // kept); runs on the network thread.
    using CacheResponseBlock = std::function<std::optional<CachedURLResponse>(
        ZVBRAFURLConnectionOperation &, const CachedURLResponse &)>;

    explicit ZVBRAFURLConnectionOperation(const URLRequest &request);
    ~ZVBRAFURLConnectionOperation() override;

    URLRequest request() const;
    std::optional<URLResponse> response() const;
    // The error the operation ended with; null while there is none.
    virtual NetworkError error() const;
    // The body received, once loading has finished (into the memory stream only).
    QByteArray responseData() const;
    // The body as text in responseStringEncoding(); a null string while there is no
    // response or body, or when the bytes do not decode.
    QString responseString() const;
    // The response's charset when known, else UTF-8.
    virtual QByteArray responseStringEncoding() const;
    qint64 totalBytesRead() const;
    State state() const;

    // The request's body stream; setting it replaces the body of the request.
    std::shared_ptr<QIODevice> inputStream() const;
    void setInputStream(const std::shared_ptr<QIODevice> &stream);
    // Where received bytes go; a memory buffer is made on first use. A file (QFile or
    // QSaveFile) the operation opens itself is replaced whole: the bytes go to a file beside
    // it, which takes its place once every byte has come and the answer is not a failure; a
    // failed or cancelled download leaves the file as it was. A stream opened by its owner is
    // written as it stands.
    std::shared_ptr<QIODevice> outputStream() const;
    void setOutputStream(const std::shared_ptr<QIODevice> &stream);

    // Used for HTTP authentication on the first attempt, before any credential the
    // storage keeps for the server.
    URLCredential credential() const;
    void setCredential(const URLCredential &credential);
    // Whether the transport may answer challenges with credentials it kept from earlier
    // requests, and keep the ones used now; true unless set otherwise.
    bool shouldUseCredentialStorage() const;
    void setShouldUseCredentialStorage(bool shouldUse);
    // Accepts any server certificate when not pinning. For development servers only.
    bool allowsInvalidSSLCertificate() const;
    void setAllowsInvalidSSLCertificate(bool allows);
    AFSSLPinningMode SSLPinningMode() const;
    void setSSLPinningMode(AFSSLPinningMode mode);
    QVariantMap userInfo() const;
    void setUserInfo(const QVariantMap &userInfo);

    void setUploadProgressBlock(UploadProgressBlock block);
    void setDownloadProgressBlock(DownloadProgressBlock block);
    void setWillSendRequestForAuthenticationChallengeBlock(AuthenticationChallengeBlock block);
    void setRedirectResponseBlock(RedirectResponseBlock block);
    // Without a block, an answer that may be cached is kept in URLCache::sharedURLCache()
    // unless the operation was cancelled.
    void setCacheResponseBlock(CacheResponseBlock block);

    void start() override;
    bool isReady() const override;
    bool isExecuting() const override;
    bool isFinished() const override;
    bool isConcurrent() const override { return true; }
    void cancel() override;
    virtual void pause();
    bool isPaused() const;
    virtual void resume();

    // "<class: address, state: key, cancelled: YES|NO request: ..., response: ...>"
    QString description() const;
    virtual QString className() const { return QStringLiteral("ZVBRAFURLConnectionOperation"); }

    // The operation as stored values; pauses it first, and an executing or paused operation
    // is stored as ready.
    QVariantMap archive();
    static std::shared_ptr<ZVBRAFURLConnectionOperation> operationFromArchive(const QVariantMap &archive);
    // A new operation with the same request, progress, challenge, cache and redirect blocks
    // and certificate policy (not the completion block, credential or pinning mode).
    virtual std::shared_ptr<ZVBRAFURLConnectionOperation> copy() const;

    // The thread every connection runs on, started on first use.
    static QThread *networkRequestThread();
    // The DER of every "*.cer" file in the program's Resources, read once, unless set.
    static QList<QByteArray> pinnedCertificates();
    static QList<QByteArray> pinnedPublicKeys();
    static void setPinnedCertificates(const QList<QByteArray> &certificates);

    static QString keyPathForState(State state);

protected:
    void setState(State state);
    void setRequest(const URLRequest &request);
    QRecursiveMutex &lock() const { return m_lock; }
    void restoreFromArchive(const QVariantMap &archive);
    void copyPropertiesTo(ZVBRAFURLConnectionOperation &other) const;
    // Bytes written to the output stream so far.
    qint64 outputStreamOffset() const;
    // Called by a subclass's pause when the resumed transfer asks for the body from `offset`
    // on (a range request). If the pause interrupts a transfer, the answer to the resumed one
    // is taken only as a 206 whose Content-Range starts at `offset` (appended to what was
    // read) or as a 200 (what was read is dropped for the whole body); anything else fails
    // the operation. Without it a resumed transfer's answer is the whole body again.
    void setResumeOffset(qint64 offset);

private:
    struct Connection;
    friend struct Connection;

    void operationDidStart();
    void cancelConnection();
    void finish();
    // What decides how a server's certificate chain is judged when no challenge block does:
    // operations of one policy may share kept-alive connections.
    QByteArray trustPolicy() const;
    void startConnection(const URLRequest &request);
    void dropConnection();
    void connectionDidFail(const NetworkError &error);
    void connectionDidReceiveResponse(QNetworkReply *reply);
    void connectionDidReceiveData(QNetworkReply *reply);
    void connectionDidFinish(QNetworkReply *reply);
    void connectionDidSendBodyData(qint64 sent, qint64 total);
    bool takeResumedResponse(QNetworkReply *reply);
    // Keeps the finished answer in the shared cache as the cache block, or the rule without
    // one, decides.
    void cacheResponse();
    bool dropBytesRead();
    // Opens the output stream, unless its owner has; a file goes through a save file (see
    // outputStream()). On failure the operation ends with the reason.
    bool openOutputStream();
    // The device the bytes are written to: the save file standing in for a file, else the
    // output stream.
    QIODevice *writtenStream() const;
    // Writes `bytes` to the output stream, every byte or the failure, which ends the operation.
    bool writeToOutputStream(const QByteArray &bytes);
    // Closes the output stream once every byte is out of its buffer: a file's last writes
    // wait in its buffer until then, and a full disk or a size limit refuses them there. A
    // save file takes its target's place only then, and only for an answer that is no
    // failure. On failure the operation ends with the reason.
    bool closeOutputStreamWhole();
    // Closes the output stream after a failure; a save file is thrown away, so the file it
    // was to replace stays as it was.
    void abandonOutputStream();
    void failDecoding(const QString &reason);
    void failWritingOutputStream(const QString &reason);
    bool evaluateServerTrust(QNetworkReply *reply, const QList<QSslError> &errors);
    void answerAuthentication(QNetworkReply *reply, class QAuthenticator *authenticator);
    NetworkError cancelledError() const;
    void postNotification(const char *name);

    mutable QRecursiveMutex m_lock;
    State m_state = ReadyState;
    URLRequest m_request;
    std::optional<URLResponse> m_response;
    NetworkError m_error;
    QByteArray m_responseData;
    mutable std::optional<QString> m_responseString;
    mutable std::optional<QByteArray> m_responseStringEncoding;
    std::atomic<qint64> m_totalBytesRead{0};
    // Set when a pause interrupts a transfer: the next answer must fit what was read (above).
    bool m_resumed = false;
    std::optional<qint64> m_resumeOffset;
    std::shared_ptr<QIODevice> m_outputStream;
    // Stands in for an output stream that is a file the operation opened (see outputStream()).
    std::unique_ptr<QSaveFile> m_saveFile;
    URLCredential m_credential;
    bool m_allowsInvalidSSLCertificate = false;
    bool m_shouldUseCredentialStorage = true;
    AFSSLPinningMode m_pinningMode = AFSSLPinningModeNone;
    QVariantMap m_userInfo;
    UploadProgressBlock m_uploadProgress;
    DownloadProgressBlock m_downloadProgress;
    AuthenticationChallengeBlock m_challengeBlock;
    RedirectResponseBlock m_redirectBlock;
    CacheResponseBlock m_cacheResponseBlock;
    // Lives on the network thread; set while a transfer runs.
    std::unique_ptr<Connection> m_connection;
};
