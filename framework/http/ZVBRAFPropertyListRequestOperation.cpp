/*
 * Reads an HTTP answer as a property list the first time responsePropertyList is called after the
 * operation finishes. The parse runs under the operation's lock and caches either the value and
 * its format, or a parse error. error() reports that parse error ahead of the transport error.
 * setCompletionBlockWithSuccess runs the parse on a processing queue shared by all operations of
 * this class, then calls success or failure. The static class record lets a client's operation
 * registry pick this class for matching requests.
 */
#include "ZVBRAFPropertyListRequestOperation.h"

#include "Dispatch.h"
#include "PropertyList.h"

#include <QThreadPool>

ZVBRAFPropertyListRequestOperation::ZVBRAFPropertyListRequestOperation(const URLRequest &request)
    : ZVBRAFHTTPRequestOperation(request)
{}

const HTTPOperationClass &ZVBRAFPropertyListRequestOperation::staticClass()
{
    // Built once, as a function-local static. Its matcher takes a request whose path ends in
    // ".plist" or whose Accept header fits the content types listed here.
    static const HTTPOperationClass cls({
        QStringLiteral("ZVBRAFPropertyListRequestOperation"),
        &ZVBRAFHTTPRequestOperation::staticClass(),
        [](const URLRequest &request) { return std::make_shared<ZVBRAFPropertyListRequestOperation>(request); },
        std::nullopt,
        HTTPOperationClass::ContentTypes({QStringLiteral("application/x-plist")}),
        [](const HTTPOperationClass &cls, const URLRequest &request) {
            return HTTPOperationClass::pathExtensionIsOneOf(request, {QStringLiteral("plist")})
                || HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(cls, request);
        },
    });
    return cls;
}

QThreadPool *ZVBRAFPropertyListRequestOperation::processingQueue()
{
    // A single queue, made on first use and then shared by every operation of this class.
    static QThreadPool *queue = Dispatch::makeProcessingQueue(
        QStringLiteral("com.vendamo.networking.property-list-request.processing"));
    return queue;
}

QVariant ZVBRAFPropertyListRequestOperation::responsePropertyList() const
{
    QMutexLocker locker(&lock());
    // Parses at most once, and only after the operation has finished with a non-empty body. An
    // earlier call returns an empty value and leaves the flag clear, so a later call can still
    // parse.
    if (!m_read && !responseData().isEmpty() && isFinished()) {
        m_read = true;
        const PropertyList::ReadResult result = PropertyList::read(responseData());
        if (result.ok()) {
            m_propertyList = result.value;
            // The reader's binary flag decides which of the two formats is recorded.
            m_format = result.binary ? PropertyListBinaryFormat_v1_0 : PropertyListXMLFormat_v1_0;
        } else {
            // On a parse failure the value stays empty. The reader's message and its line and
            // column go into NSDebugDescription.
            m_propertyListError = NetworkError(
                QStringLiteral("NSCocoaErrorDomain"), 3840,
                {{QString::fromLatin1(NSLocalizedDescriptionKey),
                  QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.")},
                 {QStringLiteral("NSDebugDescription"),
                  QStringLiteral("%1 (line %2, column %3)").arg(result.error).arg(result.line).arg(result.column)}});
        }
    }
    return m_propertyList;
}

ZVBRAFPropertyListRequestOperation::PropertyListFormat ZVBRAFPropertyListRequestOperation::propertyListFormat() const
{
    QMutexLocker locker(&lock());
    return m_format;
}

NetworkError ZVBRAFPropertyListRequestOperation::propertyListError() const
{
    QMutexLocker locker(&lock());
    return m_propertyListError;
}

NetworkError ZVBRAFPropertyListRequestOperation::error() const
{
    QMutexLocker locker(&lock());
    // A parse error takes precedence, so a successful HTTP exchange with an unreadable body still
    // reports an error.
    if (!m_propertyListError.isNull())
        return m_propertyListError;
    return ZVBRAFHTTPRequestOperation::error();
}

void ZVBRAFPropertyListRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    // Parsing runs on processingQueue, and the parsed value is what reaches the success handler.
    setParsingCompletionBlock(
        processingQueue(),
        [](ZVBRAFHTTPRequestOperation &operation) { return static_cast<ZVBRAFPropertyListRequestOperation &>(operation).responsePropertyList(); },
        std::move(success), std::move(failure));
}

std::shared_ptr<ZVBRAFPropertyListRequestOperation>
ZVBRAFPropertyListRequestOperation::propertyListRequestOperationWithRequest(const URLRequest &request,
                                                                            PropertyListSuccess success,
                                                                            PropertyListFailure failure)
{
    auto operation = std::make_shared<ZVBRAFPropertyListRequestOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [success](ZVBRAFHTTPRequestOperation &op, const QVariant &propertyList) {
            if (success)
                success(op.request(), op.response().value_or(URLResponse()), propertyList);
        },
        [failure](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (failure)
                failure(op.request(), op.response(), error,
                        static_cast<ZVBRAFPropertyListRequestOperation &>(op).responsePropertyList());
        });
    return operation;
}
