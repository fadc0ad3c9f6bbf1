#pragma once

#include "ZVBRAFHTTPRequestOperation.h"

#include <QMetaType>

class QDomDocument;
class QThreadPool;
class QXmlStreamReader;

Q_DECLARE_METATYPE(std::shared_ptr<QXmlStreamReader>)
Q_DECLARE_METATYPE(std::shared_ptr<QDomDocument>)

// An HTTP request operation whose answer is XML ("application/xml", "text/xml", or a URL
// ending in ".xml"). Its response object is an event reader over the body, made but not run;
// a parsed document is made on request.
class ZVBRAFXMLRequestOperation : public ZVBRAFHTTPRequestOperation
{
public:
    using ParserSuccess = std::function<void(const URLRequest &, const URLResponse &,
                                             const std::shared_ptr<QXmlStreamReader> &)>;
    using ParserFailure = std::function<void(const URLRequest &, const std::optional<URLResponse> &,
                                             const NetworkError &, const std::shared_ptr<QXmlStreamReader> &)>;
    using DocumentSuccess = std::function<void(const URLRequest &, const URLResponse &,
                                               const std::shared_ptr<QDomDocument> &)>;
    using DocumentFailure = std::function<void(const URLRequest &, const std::optional<URLResponse> &,
                                               const NetworkError &, const std::shared_ptr<QDomDocument> &)>;

    explicit ZVBRAFXMLRequestOperation(const URLRequest &request);

    static const HTTPOperationClass &staticClass();
    const HTTPOperationClass &operationClass() const override { return staticClass(); }

    static std::shared_ptr<ZVBRAFXMLRequestOperation>
    XMLParserRequestOperationWithRequest(const URLRequest &request, ParserSuccess success, ParserFailure failure);
    // The document is parsed on the callback queue; malformed XML reaches success with no
    // document, and the parse error is then error().
    static std::shared_ptr<ZVBRAFXMLRequestOperation>
    XMLDocumentRequestOperationWithRequest(const URLRequest &request, DocumentSuccess success,
                                           DocumentFailure failure);

    // Made once the operation has finished with a body; none before.
    std::shared_ptr<QXmlStreamReader> responseXMLParser() const;
    std::shared_ptr<QDomDocument> responseXMLDocument() const;
    NetworkError XMLError() const;
    NetworkError error() const override;
    void setCompletionBlockWithSuccess(Success success, Failure failure) override;

    static QThreadPool *processingQueue();

private:
    mutable std::shared_ptr<QXmlStreamReader> m_parser;
    mutable std::shared_ptr<QDomDocument> m_document;
    mutable bool m_documentParsed = false;
    mutable NetworkError m_XMLError;
};
