#pragma once

#include "HTTPOperationClass.h"
#include "ZVBRAFURLConnectionOperation.h"

#include <QPointer>
#include <QSet>
#include <QVariant>

class QThreadPool;

class QObject;

// The media types listed in a header such as "Accept" (parameters dropped); none for a
// missing header.
std::optional<QSet<QString>> ZVBRAFContentTypesFromHTTPHeader(const QString &header);

// A URL connection operation for HTTP: judges the response by the status codes and content
// types its class accepts, turning a bad one into an error, and hands the outcome to a
// success or a failure function on the queues chosen (the main thread unless set).
class ZVBRAFHTTPRequestOperation : public ZVBRAFURLConnectionOperation
{
public:
    using Success = std::function<void(ZVBRAFHTTPRequestOperation &, const QVariant &responseObject)>;
    using Failure = std::function<void(ZVBRAFHTTPRequestOperation &, const NetworkError &)>;

    explicit ZVBRAFHTTPRequestOperation(const URLRequest &request);

    // Accepts status codes 200 to 299 and any content type; can process every request.
    static const HTTPOperationClass &staticClass();
    virtual const HTTPOperationClass &operationClass() const { return staticClass(); }
    QString className() const override { return operationClass().name(); }

    // The transfer's error when it failed; else the error of a bad response when there is one
    // (made once).
    NetworkError error() const override;
    bool hasAcceptableStatusCode() const;
    bool hasAcceptableContentType() const;
    // A "text/..." response without a charset reads as ISO Latin 1; otherwise as inherited.
    QByteArray responseStringEncoding() const override;
    // Pauses so that resuming asks only for the bytes still missing. The answer is taken as a
    // 206 whose Content-Range starts where what was read ends, or as a 200 whose whole body
    // replaces what was read; anything else fails the operation (ZVBRAFNetworkingErrorDomain,
    // -1011).
    void pause() override;

    // Installs the completion: failure(operation, error) when the operation ended with an
    // error, else success(operation, response object); either may be empty.
    virtual void setCompletionBlockWithSuccess(Success success, Failure failure);
    // The object whose thread runs the success or failure function (the main thread when
    // none; a queue that has gone away takes its call with it).
    QObject *successCallbackQueue() const;
    void setSuccessCallbackQueue(QObject *queue);
    QObject *failureCallbackQueue() const;
    void setFailureCallbackQueue(QObject *queue);

    std::shared_ptr<ZVBRAFURLConnectionOperation> copy() const override;
    static std::shared_ptr<ZVBRAFHTTPRequestOperation> operationFromArchive(const QVariantMap &archive);

    // Codes written as runs: "200-299", "200-299,304".
    static QString stringFromStatusCodes(const QSet<int> &codes);

protected:
    // Runs `work` on the success or failure queue, the operation kept alive meanwhile.
    void deliverSuccess(Success success, const QVariant &responseObject);
    void deliverFailure(Failure failure, const NetworkError &error);
    // Completion for operations that parse their response: a transfer error fails at once;
    // otherwise `parse` runs on `queue`, and the operation's error after parsing decides
    // between failure and success with what `parse` gave.
    void setParsingCompletionBlock(QThreadPool *queue, std::function<QVariant(ZVBRAFHTTPRequestOperation &)> parse,
                                   Success success, Failure failure);
    // The queue as set, telling apart "none" (the main thread) and "gone".
    QObject *queueOrMain(const QPointer<QObject> &queue, bool wasSet) const;

private:
    mutable NetworkError m_HTTPError;
    QPointer<QObject> m_successQueue;
    QPointer<QObject> m_failureQueue;
    bool m_successQueueSet = false;
    bool m_failureQueueSet = false;
};
