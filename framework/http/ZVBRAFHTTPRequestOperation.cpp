/*
 * Adds the HTTP layer on top of the URL connection operation. Each operation judges its finished
 * response against the status codes and content types of its class, keeps the error that results,
 * and posts the outcome to a success or failure function on the chosen queue. The class descriptor
 * from staticClass supplies the accepted sets and the factory that copy uses, so a subclass
 * changes these by returning its own descriptor from operationClass. Completion blocks hold the
 * operation weakly until they run, then strongly while a delivery is pending. Pausing turns the
 * request into a ranged one before the base pause runs.
 */
#include "ZVBRAFHTTPRequestOperation.h"

#include "Dispatch.h"
#include "ZVBRAFNetworking.h"

#include <QStringList>
#include <algorithm>

std::optional<QSet<QString>> ZVBRAFContentTypesFromHTTPHeader(const QString &header)
{
    // A null header gives nullopt, which is not the same as an empty set.
    if (header.isNull())
        return std::nullopt;
    QSet<QString> types;
    // For example, "text/html; charset=utf-8, application/json" gives {"text/html",
    // "application/json"}. Pieces that are empty after trimming are dropped.
    for (const QString &piece : header.split(QLatin1Char(','))) {
        QString type = piece;
        const int semicolon = type.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            type.truncate(semicolon);
        type = type.trimmed();
        if (!type.isEmpty())
            types.insert(type);
    }
    return types;
}

namespace {

bool acceptsEveryRequestOrSharesAType(const HTTPOperationClass &cls, const URLRequest &request)
{
    // The test compares descriptor addresses. The base class alone accepts every request; any
    // other class using this predicate must pass the Accept check.
    return &cls == &ZVBRAFHTTPRequestOperation::staticClass()
        || HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(cls, request);
}

QString describeTypes(const std::optional<QSet<QString>> &types)
{
    if (!types)
        return QStringLiteral("(null)");
    // Sorting makes the error message the same from run to run, since QSet order is unspecified.
    QStringList sorted(types->begin(), types->end());
    sorted.sort();
    return QStringLiteral("{(%1)}").arg(sorted.join(QStringLiteral(", ")));
}

} // namespace

ZVBRAFHTTPRequestOperation::ZVBRAFHTTPRequestOperation(const URLRequest &request)
    : ZVBRAFURLConnectionOperation(request)
{}

const HTTPOperationClass &ZVBRAFHTTPRequestOperation::staticClass()
{
    // A function-local static, so it is built once, on the first call. C++ makes that first
    // initialisation thread-safe.
    static const HTTPOperationClass cls({
        QStringLiteral("ZVBRAFHTTPRequestOperation"),
        nullptr,
        [](const URLRequest &request) { return std::make_shared<ZVBRAFHTTPRequestOperation>(request); },
        HTTPOperationClass::StatusCodes([] {
            QSet<int> codes;
            // Codes 200 through 299 inclusive, filled by the immediately invoked lambda.
            for (int code = 200; code < 300; ++code)
                codes.insert(code);
            return codes;
        }()),
        std::optional<HTTPOperationClass::ContentTypes>(std::in_place, std::nullopt),
        acceptsEveryRequestOrSharesAType,
    });
    return cls;
}

QString ZVBRAFHTTPRequestOperation::stringFromStatusCodes(const QSet<int> &codes)
{
    QList<int> sorted(codes.begin(), codes.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList runs;
    // Walks the sorted codes in runs of consecutive values. For example, {304, 200…299} gives
    // "200-299,304" and {200, 202, 203} gives "200,202-203".
    for (int i = 0; i < sorted.size();) {
        int j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        runs.append(i == j ? QString::number(sorted[i])
                           : QStringLiteral("%1-%2").arg(sorted[i]).arg(sorted[j]));
        i = j + 1;
    }
    return runs.join(QLatin1Char(','));
}

bool ZVBRAFHTTPRequestOperation::hasAcceptableStatusCode() const
{
    const auto response = this->response();
    if (!response)
        return false;
    // A response that is not HTTP counts as 200, so only real HTTP status codes can fail the
    // check.
    const int code = response->isHTTP() ? response->statusCode() : 200;
    const auto accepted = operationClass().acceptableStatusCodes();
    // A class with no status-code set accepts any code. No response at all is never acceptable.
    return !accepted || accepted->contains(code);
}

bool ZVBRAFHTTPRequestOperation::hasAcceptableContentType() const
{
    const auto response = this->response();
    if (!response)
        return false;
    // A response without a MIME type is judged as "application/octet-stream".
    const QString type = response->MIMEType().isEmpty() ? QStringLiteral("application/octet-stream")
                                                        : response->MIMEType();
    const auto accepted = operationClass().acceptableContentTypes();
    return !accepted || accepted->contains(type);
}

NetworkError ZVBRAFHTTPRequestOperation::error() const
{
    QMutexLocker locker(&lock());
    // A transfer that failed (a body cut short, a cancellation) is told by what failed it: the
    // status and type are judged of answers that came whole.
    const NetworkError transferError = ZVBRAFURLConnectionOperation::error();
    // A transfer error always wins. The HTTP checks only run for answers that arrived whole.
    if (!transferError.isNull())
        return transferError;
    const auto response = this->response();
    // The bad-response error is built only while m_HTTPError is still null, so later calls return
    // the stored error without judging again. Without a response nothing is judged and the null
    // error is returned.
    if (m_HTTPError.isNull() && response && !(hasAcceptableStatusCode() && hasAcceptableContentType())) {
        const URLRequest request = this->request();
        QVariantMap userInfo{
            {QString::fromLatin1(NSLocalizedRecoverySuggestionErrorKey), responseString()},
            {QString::fromLatin1(NSURLErrorFailingURLErrorKey), request.url()},
        };
        int code = 0;
        // For example, a 404 judged by the base class gets "Expected status code in (200-299), got
        // 404" and URLErrorBadServerResponse.
        if (!hasAcceptableStatusCode()) {
            const int status = response->isHTTP() ? response->statusCode() : 200;
            userInfo.insert(QString::fromLatin1(NSLocalizedDescriptionKey),
                            ZVBRAFNetworking::localizedString(QStringLiteral("Expected status code in (%1), got %2"))
                                .arg(stringFromStatusCodes(operationClass().acceptableStatusCodes().value_or(QSet<int>())))
                                .arg(status));
            code = URLErrorBadServerResponse;
        } else if (!responseData().isEmpty()) {
            userInfo.insert(QString::fromLatin1(NSLocalizedDescriptionKey),
                            ZVBRAFNetworking::localizedString(QStringLiteral("Expected content type %1, got %2"))
                                .arg(describeTypes(operationClass().acceptableContentTypes()), response->MIMEType()));
            code = URLErrorCannotDecodeContentData;
        }
        // code stays 0 when neither check produced a message, and then no error is stored.
        if (code != 0) {
            m_HTTPError = NetworkError(QString::fromLatin1(ZVBRAFNetworkingErrorDomain), code, userInfo);
            m_HTTPError.setFailingURLRequest(request);
            m_HTTPError.setFailingURLResponse(*response);
        }
    }
    return m_HTTPError;
}

QByteArray ZVBRAFHTTPRequestOperation::responseStringEncoding() const
{
    const auto response = this->response();
    // This applies only when the server named no charset and there is both a body and headers to
    // inspect.
    if (response && response->textEncodingName().isNull() && !responseData().isEmpty()
        && !response->allHeaderFields().isEmpty()) {
        const QString contentType = response->valueForHeader(QStringLiteral("Content-Type"));
        const int slash = contentType.indexOf(QLatin1Char('/'));
        // Only the top-level type before the slash is compared. "text/html" without a charset
        // reads as ISO-8859-1, while "application/json" falls through to the inherited encoding.
        if (slash >= 0 && contentType.left(slash).trimmed() == QLatin1String("text"))
            return QByteArrayLiteral("ISO-8859-1");
    }
    return ZVBRAFURLConnectionOperation::responseStringEncoding();
}

void ZVBRAFHTTPRequestOperation::pause()
{
    // Under the lock throughout, so that no byte arrives between taking the offset and the
    // pause that stops the transfer.
    QMutexLocker locker(&lock());
    // Pausing an operation that is already paused, finished or cancelled does nothing.
    if (isPaused() || isFinished() || isCancelled())
        return;
    const qint64 offset = outputStreamOffset();
    URLRequest request = this->request();
    if (const auto response = this->response()) {
        const QString etag = response->valueForHeader(QStringLiteral("ETag"));
        // If-Range carries the ETag so that a server whose resource has changed answers with the
        // whole body (200) instead of a stale range.
        if (!etag.isNull())
            request.setValue(etag, QStringLiteral("If-Range"));
    }
    // An offset of 1024 gives "bytes=1024-", an open-ended range to the end.
    request.setValue(QStringLiteral("bytes=%1-").arg(offset), QStringLiteral("Range"));
    // The request is replaced before the base pause, so the resumed transfer sends the ranged
    // request.
    setRequest(request);
    // The answer must be the rest from the offset (206) or the whole body (200).
    setResumeOffset(offset);
    ZVBRAFURLConnectionOperation::pause();
}

QObject *ZVBRAFHTTPRequestOperation::successCallbackQueue() const
{
    QMutexLocker locker(&lock());
    return m_successQueue.data();
}

void ZVBRAFHTTPRequestOperation::setSuccessCallbackQueue(QObject *queue)
{
    QMutexLocker locker(&lock());
    m_successQueue = queue;
    // The flag records that a queue was set explicitly. Setting null clears it, which restores the
    // main-thread default.
    m_successQueueSet = queue != nullptr;
}

QObject *ZVBRAFHTTPRequestOperation::failureCallbackQueue() const
{
    QMutexLocker locker(&lock());
    return m_failureQueue.data();
}

void ZVBRAFHTTPRequestOperation::setFailureCallbackQueue(QObject *queue)
{
    QMutexLocker locker(&lock());
    m_failureQueue = queue;
    m_failureQueueSet = queue != nullptr;
}

QObject *ZVBRAFHTTPRequestOperation::queueOrMain(const QPointer<QObject> &queue, bool wasSet) const
{
    // Nothing set means the main queue. Something set whose QPointer has gone null means the queue
    // was destroyed, and the null result makes the caller drop the call.
    if (!wasSet)
        return Dispatch::mainQueue();
    return queue.data();
}

void ZVBRAFHTTPRequestOperation::deliverSuccess(Success success, const QVariant &responseObject)
{
    if (!success)
        return;
    // The lock is held only long enough to read the queue. It is released before dispatching, so
    // the callback never runs under the operation's lock.
    QMutexLocker locker(&lock());
    QObject *queue = queueOrMain(m_successQueue, m_successQueueSet);
    locker.unlock();
    if (!queue)
        return;
    // The captured shared pointer keeps the operation alive until the posted success call has run.
    auto self = std::static_pointer_cast<ZVBRAFHTTPRequestOperation>(shared_from_this());
    Dispatch::async(queue, [self, success, responseObject]() { success(*self, responseObject); });
}

void ZVBRAFHTTPRequestOperation::deliverFailure(Failure failure, const NetworkError &error)
{
    if (!failure)
        return;
    QMutexLocker locker(&lock());
    QObject *queue = queueOrMain(m_failureQueue, m_failureQueueSet);
    locker.unlock();
    if (!queue)
        return;
    auto self = std::static_pointer_cast<ZVBRAFHTTPRequestOperation>(shared_from_this());
    Dispatch::async(queue, [self, failure, error]() { failure(*self, error); });
}

void ZVBRAFHTTPRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    // The stored block captures a weak pointer so it does not keep its own operation alive. If the
    // operation is gone by completion time, nothing is delivered.
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    setCompletionBlock([weakSelf, success, failure]() {
        auto self = std::static_pointer_cast<ZVBRAFHTTPRequestOperation>(weakSelf.lock());
        if (!self)
            return;
        const NetworkError error = self->error();
        if (!error.isNull())
            self->deliverFailure(failure, error);
        else
            self->deliverSuccess(success, self->responseData());
    });
}

std::shared_ptr<ZVBRAFURLConnectionOperation> ZVBRAFHTTPRequestOperation::copy() const
{
    // Creating through operationClass() makes a copy of a subclass come back as that subclass, not
    // the base class.
    std::shared_ptr<ZVBRAFHTTPRequestOperation> operation = operationClass().create(request());
    copyPropertiesTo(*operation);
    return operation;
}

std::shared_ptr<ZVBRAFHTTPRequestOperation>
ZVBRAFHTTPRequestOperation::operationFromArchive(const QVariantMap &archive)
{
    // Always builds the base class, from the request stored under "request", then restores the
    // remaining archived state.
    auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(
        URLRequest::fromArchive(archive.value(QStringLiteral("request")).toMap()));
    operation->restoreFromArchive(archive);
    return operation;
}

void ZVBRAFHTTPRequestOperation::setParsingCompletionBlock(QThreadPool *queue,
                                                           std::function<QVariant(ZVBRAFHTTPRequestOperation &)> parse,
                                                           Success success, Failure failure)
{
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    setCompletionBlock([weakSelf, queue, parse, success, failure]() {
        auto self = std::static_pointer_cast<ZVBRAFHTTPRequestOperation>(weakSelf.lock());
        if (!self)
            return;
        // A transfer or response error fails at once, and parse is never run.
        if (!self->error().isNull()) {
            self->deliverFailure(failure, self->error());
            return;
        }
        // Parsing runs on the given pool. The error is read again afterwards, so whatever the
        // operation's error is after parse runs decides the outcome.
        Dispatch::asyncOnPool(queue, [self, parse, success, failure]() {
            const QVariant parsed = parse(*self);
            const NetworkError error = self->error();
            if (!error.isNull())
                self->deliverFailure(failure, error);
            else
                self->deliverSuccess(success, parsed);
        });
    });
}
