#pragma once

#include "ZVBRAFHTTPRequestOperation.h"

class QThreadPool;

// An HTTP request operation whose answer is JSON ("application/json", "text/json",
// "text/javascript", or a URL ending in ".json"), parsed on a processing queue of its own.
class ZVBRAFJSONRequestOperation : public ZVBRAFHTTPRequestOperation
{
public:
    using JSONSuccess = std::function<void(const URLRequest &, const URLResponse &, const QVariant &JSON)>;
    using JSONFailure = std::function<void(const URLRequest &, const std::optional<URLResponse> &,
                                           const NetworkError &, const QVariant &JSON)>;

    explicit ZVBRAFJSONRequestOperation(const URLRequest &request);

    static const HTTPOperationClass &staticClass();
    const HTTPOperationClass &operationClass() const override { return staticClass(); }

    static std::shared_ptr<ZVBRAFJSONRequestOperation>
    JSONRequestOperationWithRequest(const URLRequest &request, JSONSuccess success, JSONFailure failure);

    // The parsed body, made on first call once the operation has finished; invalid while
    // there is none (an empty body, or a body of one space).
    QVariant responseJSON() const;
    NetworkError JSONError() const;
    NetworkError error() const override;
    void setCompletionBlockWithSuccess(Success success, Failure failure) override;

    static QThreadPool *processingQueue();

private:
    mutable QVariant m_responseJSON;
    mutable NetworkError m_JSONError;
};
