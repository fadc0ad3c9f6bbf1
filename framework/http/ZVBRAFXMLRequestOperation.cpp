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

// The one reader both the depth check and the document's parse read the body with: a check
// that read with other options (namespaces processed, say) could stop early at a place the
// parse goes past, and pass on what it never saw.
std::unique_ptr<QXmlStreamReader> documentReader(const QByteArray &data)
{
    auto reader = std::make_unique<QXmlStreamReader>(data);
    // Qualified names as written, as a document is read without namespace processing.
    reader->setNamespaceProcessing(false);
    return reader;
}

struct Refusal
{
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// Why `data` is not to be parsed into a document: it nests deeper than MaxDepth, or the reader
// the parse uses cannot read it (then neither could the parse, and a check that did not read
// to the end proves nothing). None when it is read to its end within the limit.
std::optional<Refusal> refusalOf(const QByteArray &data)
{
    const std::unique_ptr<QXmlStreamReader> reader = documentReader(data);
    int depth = 0;
    while (!reader->atEnd()) {
        switch (reader->readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return Refusal{QStringLiteral("elements nest deeper than %1 levels").arg(MaxDepth),
                               reader->lineNumber(), reader->columnNumber()};
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader->hasError())
        return Refusal{reader->errorString(), reader->lineNumber(), reader->columnNumber()};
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
        if (const std::optional<Refusal> refusal = refusalOf(responseData())) {
            message = refusal->message;
            line = int(refusal->line);
            column = int(refusal->column);
        } else {
            const std::unique_ptr<QXmlStreamReader> reader = documentReader(responseData());
            parsed = document->setContent(reader.get(), reader->namespaceProcessing(), &message, &line, &column);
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
