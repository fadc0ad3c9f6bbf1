#pragma once

#include "ZVBRAFHTTPRequestOperation.h"

class QThreadPool;

// An HTTP request operation whose answer is an XML property list ("application/x-plist", or
// a URL ending in ".plist"), read on a processing queue of its own.
class ZVBRAFPropertyListRequestOperation : public ZVBRAFHTTPRequestOperation
{
public:
    // The formats a property list can be found in; XML is the one read here.
    enum PropertyListFormat {
        PropertyListUnknownFormat = 0,
        PropertyListXMLFormat_v1_0 = 100,
        PropertyListBinaryFormat_v1_0 = 200
    };

    using PropertyListSuccess = std::function<void(const URLRequest &, const URLResponse &, const QVariant &)>;
    using PropertyListFailure = std::function<void(const URLRequest &, const std::optional<URLResponse> &,
                                                   const NetworkError &, const QVariant &)>;

    explicit ZVBRAFPropertyListRequestOperation(const URLRequest &request);

    static const HTTPOperationClass &staticClass();
    const HTTPOperationClass &operationClass() const override { return staticClass(); }

    static std::shared_ptr<ZVBRAFPropertyListRequestOperation>
    propertyListRequestOperationWithRequest(const URLRequest &request, PropertyListSuccess success,
                                            PropertyListFailure failure);

    QVariant responsePropertyList() const;
    PropertyListFormat propertyListFormat() const;
    NetworkError propertyListError() const;
    NetworkError error() const override;
    void setCompletionBlockWithSuccess(Success success, Failure failure) override;

    static QThreadPool *processingQueue();

private:
    mutable QVariant m_propertyList;
    mutable bool m_read = false;
    mutable PropertyListFormat m_format = PropertyListUnknownFormat;
    mutable NetworkError m_propertyListError;
};
