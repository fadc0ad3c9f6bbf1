#include "ZVBRAFXMLRequestOperation.h"

#include "Dispatch.h"

#include <QDomDocument>
#include <QThreadPool>
#include <QXmlStreamReader>

namespace {

// Elements nest at most this deep in a parsed document, as values do in JSON and property
// lists: a document is a tree of nodes that is built, and released, level by level, so a
// hostile answer nested far deeper would block for minutes and then run off the stack.
constexpr int MaxDepth = 512;

// The place where `data` first nests deeper than MaxDepth; none when it never does (or is not
// well formed before that: the document's own parse tells then).
std::optional<std::pair<qint64, qint64>> tooDeepAt(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return std::make_pair(reader.lineNumber(), reader.columnNumber());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

ZVBRAFXMLRequestOperation::ZVBRAFXMLRequestOperation(const URLRequest &request)
    : ZVBRAFHTTPRequestOperation(request)
{}

const HTTPOperationClass &ZVBRAFXMLRequestOperation::staticClass()
{
    static const HTTPOperationClass cls({
        QStringLiteral("ZVBRAFXMLRequestOperation"),
        &ZVBRAFHTTPRequestOperation::staticClass(),
        [](const URLRequest &request) { return std::make_shared<ZVBRAFXMLRequestOperation>(request); },
        std::nullopt,
        HTTPOperationClass::ContentTypes({QStringLiteral("application/xml"), QStringLiteral("text/xml")}),
        [](const HTTPOperationClass &cls, const URLRequest &request) {
            return HTTPOperationClass::pathExtensionIsOneOf(request, {QStringLiteral("xml")})
                || HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(cls, request);
        },
    });
    return cls;
}

QThreadPool *ZVBRAFXMLRequestOperation::processingQueue()
{
    static QThreadPool *queue = Dispatch::makeProcessingQueue(
        QStringLiteral("com.vendamo.networking.xml-request.processing"));
    return queue;
}

std::shared_ptr<QXmlStreamReader> ZVBRAFXMLRequestOperation::responseXMLParser() const
{
    QMutexLocker locker(&lock());
    if (!m_parser && !responseData().isEmpty() && isFinished())
        m_parser = std::make_shared<QXmlStreamReader>(responseData());
    return m_parser;
}

std::shared_ptr<QDomDocument> ZVBRAFXMLRequestOperation::responseXMLDocument() const
{
    QMutexLocker locker(&lock());
    if (!m_documentParsed && !responseData().isEmpty() && isFinished()) {
        m_documentParsed = true;
        auto document = std::make_shared<QDomDocument>();
        QString message;
        int line = 0;
        int column = 0;
        bool parsed = false;
        if (const auto place = tooDeepAt(responseData())) {
            message = QStringLiteral("elements nest deeper than %1 levels").arg(MaxDepth);
            line = int(place->first);
            column = int(place->second);
        } else {
            parsed = document->setContent(responseData(), &message, &line, &column);
        }
        if (parsed) {
            m_document = document;
        } else {
            m_XMLError = NetworkError(
                QStringLiteral("NSXMLParserErrorDomain"), 1,
                {{QString::fromLatin1(NSLocalizedDescriptionKey),
                  QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column)}});
        }
    }
    return m_document;
}

NetworkError ZVBRAFXMLRequestOperation::XMLError() const
{
    QMutexLocker locker(&lock());
    return m_XMLError;
}

NetworkError ZVBRAFXMLRequestOperation::error() const
{
    QMutexLocker locker(&lock());
    if (!m_XMLError.isNull())
        return m_XMLError;
    return ZVBRAFHTTPRequestOperation::error();
}

void ZVBRAFXMLRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    setCompletionBlock([weakSelf, success, failure]() {
        auto self = std::static_pointer_cast<ZVBRAFXMLRequestOperation>(weakSelf.lock());
        if (!self)
            return;
        Dispatch::asyncOnPool(processingQueue(), [self, success, failure]() {
            const std::shared_ptr<QXmlStreamReader> parser = self->responseXMLParser();
            const NetworkError error = self->error();
            if (!error.isNull())
                self->deliverFailure(failure, error);
            else
                self->deliverSuccess(success, parser ? QVariant::fromValue(parser) : QVariant());
        });
    });
}

std::shared_ptr<ZVBRAFXMLRequestOperation>
ZVBRAFXMLRequestOperation::XMLParserRequestOperationWithRequest(const URLRequest &request,
                                                                ParserSuccess success, ParserFailure failure)
{
    auto operation = std::make_shared<ZVBRAFXMLRequestOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [success](ZVBRAFHTTPRequestOperation &op, const QVariant &parser) {
            if (success)
                success(op.request(), op.response().value_or(URLResponse()),
                        parser.value<std::shared_ptr<QXmlStreamReader>>());
        },
        [failure](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (failure)
                failure(op.request(), op.response(), error,
                        static_cast<ZVBRAFXMLRequestOperation &>(op).responseXMLParser());
        });
    return operation;
}

std::shared_ptr<ZVBRAFXMLRequestOperation>
ZVBRAFXMLRequestOperation::XMLDocumentRequestOperationWithRequest(const URLRequest &request,
                                                                  DocumentSuccess success,
                                                                  DocumentFailure failure)
{
    auto operation = std::make_shared<ZVBRAFXMLRequestOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [success](ZVBRAFHTTPRequestOperation &op, const QVariant &) {
            if (success)
                success(op.request(), op.response().value_or(URLResponse()),
                        static_cast<ZVBRAFXMLRequestOperation &>(op).responseXMLDocument());
        },
        [failure](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (failure)
                failure(op.request(), op.response(), error,
                        static_cast<ZVBRAFXMLRequestOperation &>(op).responseXMLDocument());
        });
    return operation;
}
