#pragma once

#include "ZVBRAFHTTPRequestOperation.h"

#include <QImage>

class QThreadPool;

// An HTTP request operation whose answer is an image (TIFF, JPEG, GIF, PNG, icons, bitmaps,
// by content type or URL extension), decoded on a processing queue of its own.
class ZVBRAFImageRequestOperation : public ZVBRAFHTTPRequestOperation
{
public:
    using ImageProcessing = std::function<QImage(const QImage &)>;
    using ImageSuccess = std::function<void(const URLRequest &, const URLResponse &, const QImage &)>;
    using ImageFailure = std::function<void(const URLRequest &, const std::optional<URLResponse> &, const NetworkError &)>;

    explicit ZVBRAFImageRequestOperation(const URLRequest &request);

    static const HTTPOperationClass &staticClass();
    const HTTPOperationClass &operationClass() const override { return staticClass(); }

    // With a processing function, the image is processed on the image queue and the result
    // reaches success.
    static std::shared_ptr<ZVBRAFImageRequestOperation>
    imageRequestOperationWithRequest(const URLRequest &request, ImageProcessing imageProcessingBlock,
                                     ImageSuccess success, ImageFailure failure);
    static std::shared_ptr<ZVBRAFImageRequestOperation>
    imageRequestOperationWithRequest(const URLRequest &request, std::function<void(const QImage &)> success);

    // A null image for a body that is no image (not an error).
    QImage responseImage() const;
    void setCompletionBlockWithSuccess(Success success, Failure failure) override;

    static QThreadPool *processingQueue();

private:
    mutable QImage m_image;
    mutable bool m_decoded = false;
};
