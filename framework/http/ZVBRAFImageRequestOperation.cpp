/*
 * Specialises the HTTP request operation for images. Its class descriptor accepts image content
 * types and claims requests by image path extension or by Accept header. When the operation
 * completes, the error check and the decoding of the body into a QImage run on a processing pool
 * shared by all image operations. The result then reaches the success or failure function through
 * the inherited delivery functions. A static factory wraps this with optional post-processing and
 * callbacks that receive the request and response.
 */
#include "ZVBRAFImageRequestOperation.h"

#include "Dispatch.h"

#include <QThreadPool>

ZVBRAFImageRequestOperation::ZVBRAFImageRequestOperation(const URLRequest &request)
    : ZVBRAFHTTPRequestOperation(request)
{}

const HTTPOperationClass &ZVBRAFImageRequestOperation::staticClass()
{
    // Its parent is the base HTTP class. No status-code set is given, and the accepted content
    // types are the listed image types.
    static const HTTPOperationClass cls({
        QStringLiteral("ZVBRAFImageRequestOperation"),
        &ZVBRAFHTTPRequestOperation::staticClass(),
        [](const URLRequest &request) { return std::make_shared<ZVBRAFImageRequestOperation>(request); },
        std::nullopt,
        HTTPOperationClass::ContentTypes({
            QStringLiteral("image/tiff"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
            QStringLiteral("image/png"), QStringLiteral("image/ico"), QStringLiteral("image/x-icon"),
            QStringLiteral("image/bmp"), QStringLiteral("image/x-bmp"), QStringLiteral("image/x-xbitmap"),
            QStringLiteral("image/x-win-bitmap"),
        }),
        [](const HTTPOperationClass &cls, const URLRequest &request) {
            static const QSet<QString> extensions{
                QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("ico"), QStringLiteral("bmp"),
                QStringLiteral("cur"),
            };
            // A request is claimed when its path extension is a listed image extension (for
            // example "png") or when its Accept header meets the accepted image types.
            return HTTPOperationClass::pathExtensionIsOneOf(request, extensions)
                || HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(cls, request);
        },
    });
    return cls;
}

QThreadPool *ZVBRAFImageRequestOperation::processingQueue()
{
    // Made once, on first use, and shared by every image operation.
    static QThreadPool *queue = Dispatch::makeProcessingQueue(
        QStringLiteral("com.vendamo.networking.image-request.processing"));
    return queue;
}

QImage ZVBRAFImageRequestOperation::responseImage() const
{
    QMutexLocker locker(&lock());
    // Decodes only after the operation has finished with data. m_decoded is set even when decoding
    // fails, so a bad body yields a null QImage every time without being decoded again.
    if (!m_decoded && !responseData().isEmpty() && isFinished()) {
        m_decoded = true;
        m_image = QImage::fromData(responseData());
        // One point per pixel.
        if (!m_image.isNull())
            m_image.setDevicePixelRatio(1.0);
    }
    return m_image;
}

void ZVBRAFImageRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    setCompletionBlock([weakSelf, success, failure]() {
        auto self = std::static_pointer_cast<ZVBRAFImageRequestOperation>(weakSelf.lock());
        if (!self)
            return;
        // The error check and the decoding both run on the processing pool, off the thread that
        // runs the completion block.
        Dispatch::asyncOnPool(processingQueue(), [self, success, failure]() {
            const NetworkError error = self->error();
            if (!error.isNull())
                self->deliverFailure(failure, error);
            else
                self->deliverSuccess(success, self->responseImage());
        });
    });
}

std::shared_ptr<ZVBRAFImageRequestOperation>
ZVBRAFImageRequestOperation::imageRequestOperationWithRequest(const URLRequest &request,
                                                              ImageProcessing imageProcessingBlock,
                                                              ImageSuccess success, ImageFailure failure)
{
    auto operation = std::make_shared<ZVBRAFImageRequestOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [imageProcessingBlock, success](ZVBRAFHTTPRequestOperation &op, const QVariant &object) {
            if (!success)
                return;
            // Unwraps the QImage that the completion block delivered as the response object.
            const QImage image = object.value<QImage>();
            if (!imageProcessingBlock) {
                // Without a processing block, success runs directly in the delivered call. A
                // missing response is passed as a default URLResponse.
                success(op.request(), op.response().value_or(URLResponse()), image);
                return;
            }
            auto self = std::static_pointer_cast<ZVBRAFImageRequestOperation>(op.shared_from_this());
            // With a processing block, the image is processed on the processing pool, and success
            // is then posted with the processed image.
            Dispatch::asyncOnPool(processingQueue(), [self, imageProcessingBlock, success, image]() {
                const QImage processed = imageProcessingBlock(image);
                QObject *queue = self->successCallbackQueue();
                Dispatch::async(queue, [self, success, processed]() {
                    success(self->request(), self->response().value_or(URLResponse()), processed);
                });
            });
        },
        [failure](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (failure)
                failure(op.request(), op.response(), error);
        });
    return operation;
}

std::shared_ptr<ZVBRAFImageRequestOperation>
ZVBRAFImageRequestOperation::imageRequestOperationWithRequest(const URLRequest &request,
                                                              std::function<void(const QImage &)> success)
{
    // A single-argument form: no processing, no failure function, and success receives only the
    // image.
    return imageRequestOperationWithRequest(
        request, nullptr,
        [success](const URLRequest &, const URLResponse &, const QImage &image) {
            if (success)
                success(image);
        },
        nullptr);
}
