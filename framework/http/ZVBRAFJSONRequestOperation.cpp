/*
 * Decodes a finished HTTP response body as JSON on demand and caches either the parsed value or a
 * parse error under the operation's lock. staticClass registers the type with its content types
 * and a predicate that accepts a ".json" path or a matching Accept header.
 * setCompletionBlockWithSuccess hands responseJSON to the base class as the parsing step, to run
 * on this class's own processing queue. error() lets a recorded JSON error take the place of the
 * transport's error, so a body that arrived but does not parse is reported as a failure.
 */
#include "ZVBRAFJSONRequestOperation.h"

#include "Dispatch.h"
#include "Json.h"
#include "ZVBRAFNetworking.h"

#include <QThreadPool>

ZVBRAFJSONRequestOperation::ZVBRAFJSONRequestOperation(const URLRequest &request)
    : ZVBRAFHTTPRequestOperation(request)
{}

const HTTPOperationClass &ZVBRAFJSONRequestOperation::staticClass()
{
    // Built once, on first call, and returned by reference to every instance through
    // operationClass().
    static const HTTPOperationClass cls({
        QStringLiteral("ZVBRAFJSONRequestOperation"),
        &ZVBRAFHTTPRequestOperation::staticClass(),
        [](const URLRequest &request) { return std::make_shared<ZVBRAFJSONRequestOperation>(request); },
        std::nullopt,
        HTTPOperationClass::ContentTypes(
            {QStringLiteral("application/json"), QStringLiteral("text/json"), QStringLiteral("text/javascript")}),
        [](const HTTPOperationClass &cls, const URLRequest &request) {
            // A request qualifies by its URL path ending in json, or by an Accept header that fits
            // the listed content types.
            return HTTPOperationClass::pathExtensionIsOneOf(request, {QStringLiteral("json")})
                || HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(cls, request);
        },
    });
    return cls;
}

QThreadPool *ZVBRAFJSONRequestOperation::processingQueue()
{
    // Created once; every JSON operation parses on this same pool.
    static QThreadPool *queue = Dispatch::makeProcessingQueue(
        QStringLiteral("com.vendamo.networking.json-request.processing"));
    return queue;
}

std::shared_ptr<ZVBRAFJSONRequestOperation>
ZVBRAFJSONRequestOperation::JSONRequestOperationWithRequest(const URLRequest &request,
                                                            JSONSuccess success, JSONFailure failure)
{
    auto operation = std::make_shared<ZVBRAFJSONRequestOperation>(request);
    // Both callbacks adapt the generic operation signature to the JSON one. A missing response
    // reaches success as a default URLResponse, while failure gets the optional as it is, plus
    // whatever responseJSON yields, which may be an invalid QVariant.
    operation->setCompletionBlockWithSuccess(
        [success](ZVBRAFHTTPRequestOperation &op, const QVariant &JSON) {
            if (success)
                success(op.request(), op.response().value_or(URLResponse()), JSON);
        },
        [failure](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (failure)
                failure(op.request(), op.response(), error,
                        static_cast<ZVBRAFJSONRequestOperation &>(op).responseJSON());
        });
    return operation;
}

QVariant ZVBRAFJSONRequestOperation::responseJSON() const
{
    QMutexLocker locker(&lock());
    // Parsing runs at most once. It is skipped while a value is cached, when the body is empty,
    // before the operation has finished, or once an error is recorded, so a failed parse is not
    // retried and later calls return the invalid value with the error kept for JSONError and
    // error().
    if (!m_responseJSON.isValid() && !responseData().isEmpty() && isFinished() && m_JSONError.isNull()) {
        // A null string marks bytes that could not be decoded in the response's character set.
        const QString text = responseString();
        if (text.isNull()) {
            // Bytes that do not decode in the response's character set are an error, not an
            // empty answer.
            m_JSONError = NetworkError(
                QString::fromLatin1(ZVBRAFNetworkingErrorDomain), URLErrorCannotDecodeContentData,
                {{QString::fromLatin1(NSLocalizedDescriptionKey),
                  ZVBRAFNetworking::localizedString(QStringLiteral("Operation responseData failed decoding as a UTF-8 string"))},
                 {QString::fromLatin1(NSLocalizedFailureReasonErrorKey),
                  ZVBRAFNetworking::localizedString(QStringLiteral("Could not decode string: %1"))
                      .arg(QString::fromUtf8(responseData()))}});
        } else if (text != QLatin1String(" ")) {
            // Reached for any decoded text other than a lone space; a body of exactly one space
            // yields an invalid QVariant and no error.
            const Json::ParseResult parsed = Json::parseText(text);
            if (parsed.ok()) {
                m_responseJSON = parsed.value;
            } else {
                // The parser's own message and byte offset go into the debug description, e.g. an
                // error at offset 12 reads "<message> at byte 12".
                m_JSONError = NetworkError(
                    QStringLiteral("NSCocoaErrorDomain"), 3840,
                    {{QString::fromLatin1(NSLocalizedDescriptionKey),
                      QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.")},
                     {QStringLiteral("NSDebugDescription"),
                      QStringLiteral("%1 at byte %2").arg(parsed.error).arg(parsed.offset)}});
            }
        }
    }
    return m_responseJSON;
}

NetworkError ZVBRAFJSONRequestOperation::JSONError() const
{
    QMutexLocker locker(&lock());
    return m_JSONError;
}

NetworkError ZVBRAFJSONRequestOperation::error() const
{
    QMutexLocker locker(&lock());
    // The JSON error is only set by responseJSON, so error() reports it only once parsing has run.
    if (!m_JSONError.isNull())
        return m_JSONError;
    return ZVBRAFHTTPRequestOperation::error();
}

void ZVBRAFJSONRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    // The parse step is given as a lambda that casts back to this class, since the base class only
    // knows the generic operation.
    setParsingCompletionBlock(
        processingQueue(),
        [](ZVBRAFHTTPRequestOperation &operation) { return static_cast<ZVBRAFJSONRequestOperation &>(operation).responseJSON(); },
        std::move(success), std::move(failure));
}
