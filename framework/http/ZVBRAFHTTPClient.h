#pragma once

#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFURLConnectionOperation.h"

#include <QMutex>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class HTTPOperationClass;
class OperationQueue;
class ZVBRAFMultipartFormData;
class ZVBRAFNetworkReachability;

// The entry point of the HTTP toolkit: bound to one base URL, it builds requests against it
// (default headers, authorisation, parameters in the query or the body, multipart bodies),
// picks the operation class for each request, runs operations on its own queue, alone or in
// batches, and watches whether the base URL's host can be reached.
// Clients live in std::shared_ptr (clientWithBaseURL makes one): the operations they start
// keep them alive until they are done.
class ZVBRAFHTTPClient : public std::enable_shared_from_this<ZVBRAFHTTPClient>
{
public:
    enum ParameterEncoding : int {
        AFFormURLParameterEncoding = 0,
        AFJSONParameterEncoding = 1,
        AFPropertyListParameterEncoding = 2,
    };
    enum NetworkReachabilityStatus : int {
        AFNetworkReachabilityStatusUnknown = -1,
        AFNetworkReachabilityStatusNotReachable = 0,
        AFNetworkReachabilityStatusReachableViaWiFi = 2,
    };

    using Success = ZVBRAFHTTPRequestOperation::Success;
    using Failure = ZVBRAFHTTPRequestOperation::Failure;
    using BatchProgress = std::function<void(int numberOfFinishedOperations, int totalNumberOfOperations)>;
    using BatchCompletion = std::function<void(const QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> &)>;
    using ReachabilityStatusBlock = std::function<void(int status)>;
    using ConstructingBodyBlock = std::function<void(ZVBRAFMultipartFormData &)>;

    static std::shared_ptr<ZVBRAFHTTPClient> clientWithBaseURL(const QUrl &url);
    // A base URL with a path gets a trailing "/" so that relative paths extend it. An empty
    // URL is a programming error.
    explicit ZVBRAFHTTPClient(const QUrl &url);
    virtual ~ZVBRAFHTTPClient();
    ZVBRAFHTTPClient(const ZVBRAFHTTPClient &) = delete;
    ZVBRAFHTTPClient &operator=(const ZVBRAFHTTPClient &) = delete;

    QUrl baseURL() const { return m_baseURL; }
    // The encoding of query strings and bodies, by name ("UTF-8" unless set).
    QByteArray stringEncoding() const;
    void setStringEncoding(const QByteArray &encoding);
    ParameterEncoding parameterEncoding() const;
    void setParameterEncoding(ParameterEncoding encoding);

    // Headers copied into every request built: "Accept-Language" and "User-Agent" to start.
    URLRequest::HeaderList defaultHeaders() const;
    QString defaultValueForHeader(const QString &header) const;
    // A null value removes the header.
    void setDefaultHeader(const QString &header, const QString &value);
    void setAuthorizationHeaderWithUsername(const QString &username, const QString &password);
    virtual void setAuthorizationHeaderWithToken(const QString &token);
    void clearAuthorizationHeader();

    URLCredential defaultCredential() const;
    void setDefaultCredential(const URLCredential &credential);
    AFSSLPinningMode defaultSSLPinningMode() const;
    void setDefaultSSLPinningMode(AFSSLPinningMode mode);
    bool allowsInvalidSSLCertificate() const;
    void setAllowsInvalidSSLCertificate(bool allows);

    OperationQueue &operationQueue() const { return *m_operationQueue; }

    // The request for `path` against the base URL. Parameters (an invalid QVariant for none)
    // go into the query for GET, HEAD and DELETE and into the body otherwise.
    virtual URLRequest requestWithMethod(const QString &method, const QString &path,
                                         const QVariant &parameters = QVariant());
    // A request whose multipart body holds the parameters as form fields, then what `block`
    // appends. GET and HEAD have no body, so they are programming errors here; so is a field
    // name holding a CR or LF (std::invalid_argument, as the form-data builder refuses it).
    virtual URLRequest multipartFormRequestWithMethod(const QString &method, const QString &path,
                                                      const QVariant &parameters,
                                                      const ConstructingBodyBlock &block);

    // The classes tried for a request, most recently registered first. false for a name that
    // is no HTTP request operation class.
    QStringList registeredHTTPOperationClassNames() const;
    bool registerHTTPOperationClass(const QString &className);
    bool registerHTTPOperationClass(const HTTPOperationClass &operationClass);
    void unregisterHTTPOperationClass(const QString &className);

    // An operation of the first registered class that can process the request (a plain HTTP
    // request operation when none can), with the blocks and the client's credential and
    // certificate policy.
    std::shared_ptr<ZVBRAFHTTPRequestOperation>
    HTTPRequestOperationWithRequest(const URLRequest &request, Success success, Failure failure);
    void enqueueHTTPRequestOperation(const std::shared_ptr<ZVBRAFHTTPRequestOperation> &operation);
    // Cancels queued operations of that method (any when null) for that path.
    void cancelAllHTTPOperationsWithMethod(const QString &method, const QString &path);
    void enqueueBatchOfHTTPRequestOperationsWithRequests(const QList<URLRequest> &requests,
                                                         BatchProgress progress, BatchCompletion completion);
    // Runs the operations; progress is told on each one's success queue as each ends, and
    // the completion on the main thread once all have ended and been told.
    void enqueueBatchOfHTTPRequestOperations(const QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> &operations,
                                             BatchProgress progress, BatchCompletion completion);

    void getPath(const QString &path, const QVariant &parameters, Success success, Failure failure);
    void postPath(const QString &path, const QVariant &parameters, Success success, Failure failure);
    void putPath(const QString &path, const QVariant &parameters, Success success, Failure failure);
    void deletePath(const QString &path, const QVariant &parameters, Success success, Failure failure);
    void patchPath(const QString &path, const QVariant &parameters, Success success, Failure failure);

    // -1 unknown, 0 not reachable, 2 reachable.
    // Each change is also posted on the main thread as
    // ZVBRAFNetworkingReachabilityDidChangeNotification, the status under
    // ZVBRAFNetworkingReachabilityNotificationStatusItem.
    int networkReachabilityStatus() const;
    void setReachabilityStatusChangeBlock(ReachabilityStatusBlock block);
    void startMonitoringNetworkReachability();
    void stopMonitoringNetworkReachability();

    QString description() const;
    virtual QString className() const { return QStringLiteral("ZVBRAFHTTPClient"); }

    // Base URL, string encoding, parameter encoding, registered classes and default headers.
    virtual QVariantMap archive() const;
    static std::shared_ptr<ZVBRAFHTTPClient> clientFromArchive(const QVariantMap &archive);
    // A client of the same class on the same base URL with the same encodings, classes,
    // headers and reachability block; not the credential, certificate policy or queue.
    virtual std::shared_ptr<ZVBRAFHTTPClient> copy() const;

    // "en;q=1, de;q=0.9, ..." for at most six languages.
    static QString acceptLanguageHeader(const QStringList &languages);
    // "<program>/<version> (<system> <version>)", in ASCII letters.
    static QString userAgentHeader();

protected:
    void restoreFromArchive(const QVariantMap &archive);
    void copyPropertiesTo(ZVBRAFHTTPClient &other) const;
    std::shared_ptr<ZVBRAFHTTPClient> self();

private:
    void enqueueWithMethod(const QString &method, const QString &path, const QVariant &parameters,
                           Success success, Failure failure);

    QUrl m_baseURL;
    mutable QMutex m_mutex;
    QByteArray m_stringEncoding;
    ParameterEncoding m_parameterEncoding = AFFormURLParameterEncoding;
    QStringList m_classNames;
    URLRequest m_defaultHeaders; // only its headers are used
    URLCredential m_defaultCredential;
    AFSSLPinningMode m_defaultPinningMode = AFSSLPinningModeNone;
    bool m_allowsInvalidSSLCertificate = false;
    std::unique_ptr<OperationQueue> m_operationQueue;
    std::unique_ptr<ZVBRAFNetworkReachability> m_reachability;
    std::atomic<int> m_reachabilityStatus{AFNetworkReachabilityStatusUnknown};
    ReachabilityStatusBlock m_reachabilityBlock;
};
