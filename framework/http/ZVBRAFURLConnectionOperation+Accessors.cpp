// The operation's properties, read and set under its lock.
#include "ZVBRAFURLConnectionOperation.h"

#include "HTTPStringEncoding.h"

#include <QBuffer>
#include <QMutexLocker>

URLRequest ZVBRAFURLConnectionOperation::request() const
{
    QMutexLocker locker(&m_lock);
    return m_request;
}

void ZVBRAFURLConnectionOperation::setRequest(const URLRequest &request)
{
    QMutexLocker locker(&m_lock);
    m_request = request;
}

std::optional<URLResponse> ZVBRAFURLConnectionOperation::response() const
{
    QMutexLocker locker(&m_lock);
    return m_response;
}

NetworkError ZVBRAFURLConnectionOperation::error() const
{
    QMutexLocker locker(&m_lock);
    return m_error;
}

QByteArray ZVBRAFURLConnectionOperation::responseData() const
{
    QMutexLocker locker(&m_lock);
    return m_responseData;
}

// The text is decoded once and cached; until a response and non-empty data both exist, an empty
// string is returned and nothing is cached, so a later call can still decode. A failed decode
// caches an empty string, and later calls do not try again. responseStringEncoding takes m_lock
// again while it is held here, so this relies on the lock letting the same thread in twice.
QString ZVBRAFURLConnectionOperation::responseString() const
{
    QMutexLocker locker(&m_lock);
    if (!m_responseString && m_response && !m_responseData.isEmpty()) {
        m_responseString = HTTPStringEncoding::decode(m_responseData, responseStringEncoding())
                               .value_or(QString());
    }
    return m_responseString.value_or(QString());
}

// The encoding defaults to HTTPStringEncoding::UTF8. The response's own text encoding is used only
// when it is known and its IANA name is not "utf-8". For example, a response naming "ISO-8859-1"
// yields "ISO-8859-1", while one naming "utf-8" yields the UTF8 constant.
QByteArray ZVBRAFURLConnectionOperation::responseStringEncoding() const
{
    QMutexLocker locker(&m_lock);
    if (m_responseStringEncoding)
        return *m_responseStringEncoding;
    QByteArray encoding = HTTPStringEncoding::UTF8;
    if (m_response) {
        const QByteArray name = m_response->textEncodingName().toLatin1();
        if (!name.isEmpty() && HTTPStringEncoding::isKnown(name) && HTTPStringEncoding::IANACharSetName(name) != QLatin1String("utf-8"))
            encoding = name;
        // The encoding is cached only once a response exists. Before that, UTF-8 is returned on
        // each call without being stored, so the response's encoding can still be picked up later.
        m_responseStringEncoding = encoding;
    }
    return encoding;
}

qint64 ZVBRAFURLConnectionOperation::totalBytesRead() const
{
    // The counter is atomic, so it is read without taking the lock.
    return m_totalBytesRead.load();
}

ZVBRAFURLConnectionOperation::State ZVBRAFURLConnectionOperation::state() const
{
    QMutexLocker locker(&m_lock);
    return m_state;
}

// The input stream is the request's body stream rather than a separate field.
std::shared_ptr<QIODevice> ZVBRAFURLConnectionOperation::inputStream() const
{
    QMutexLocker locker(&m_lock);
    return m_request.HTTPBodyStream();
}

void ZVBRAFURLConnectionOperation::setInputStream(const std::shared_ptr<QIODevice> &stream)
{
    QMutexLocker locker(&m_lock);
    // The request is changed through a copy and then assigned back whole, so m_request changes in
    // a single assignment.
    URLRequest request = m_request;
    request.setHTTPBodyStream(stream);
    m_request = request;
}

std::shared_ptr<QIODevice> ZVBRAFURLConnectionOperation::outputStream() const
{
    QMutexLocker locker(&m_lock);
    // The const getter creates the stream on first use, which needs the cast. Because this runs
    // under the lock, two threads never create two buffers.
    auto *self = const_cast<ZVBRAFURLConnectionOperation *>(this);
    if (!self->m_outputStream)
        self->m_outputStream = std::make_shared<QBuffer>();
    return m_outputStream;
}

void ZVBRAFURLConnectionOperation::setOutputStream(const std::shared_ptr<QIODevice> &stream)
{
    QMutexLocker locker(&m_lock);
    // Setting the stream already held returns early, so the current stream is not abandoned and
    // then put back.
    if (stream == m_outputStream)
        return;
    abandonOutputStream();
    m_outputStream = stream;
}

// With no stream the offset is 0. For a QBuffer it is the size of the buffer's data. Otherwise it
// is the position of writtenStream(), or 0 while that stream is closed.
qint64 ZVBRAFURLConnectionOperation::outputStreamOffset() const
{
    QMutexLocker locker(&m_lock);
    if (!m_outputStream)
        return 0;
    if (auto *buffer = dynamic_cast<QBuffer *>(m_outputStream.get()))
        return buffer->data().size();
    const QIODevice *stream = writtenStream();
    return stream->isOpen() ? stream->pos() : 0;
}

void ZVBRAFURLConnectionOperation::setResumeOffset(qint64 offset)
{
    QMutexLocker locker(&m_lock);
    m_resumeOffset = offset;
}

URLCredential ZVBRAFURLConnectionOperation::credential() const
{
    QMutexLocker locker(&m_lock);
    return m_credential;
}

void ZVBRAFURLConnectionOperation::setCredential(const URLCredential &credential)
{
    QMutexLocker locker(&m_lock);
    m_credential = credential;
}

bool ZVBRAFURLConnectionOperation::shouldUseCredentialStorage() const
{
    QMutexLocker locker(&m_lock);
    return m_shouldUseCredentialStorage;
}

void ZVBRAFURLConnectionOperation::setShouldUseCredentialStorage(bool shouldUse)
{
    QMutexLocker locker(&m_lock);
    m_shouldUseCredentialStorage = shouldUse;
}

bool ZVBRAFURLConnectionOperation::allowsInvalidSSLCertificate() const
{
    QMutexLocker locker(&m_lock);
    return m_allowsInvalidSSLCertificate;
}

void ZVBRAFURLConnectionOperation::setAllowsInvalidSSLCertificate(bool allows)
{
    QMutexLocker locker(&m_lock);
    m_allowsInvalidSSLCertificate = allows;
}

AFSSLPinningMode ZVBRAFURLConnectionOperation::SSLPinningMode() const
{
    QMutexLocker locker(&m_lock);
    return m_pinningMode;
}

void ZVBRAFURLConnectionOperation::setSSLPinningMode(AFSSLPinningMode mode)
{
    QMutexLocker locker(&m_lock);
    m_pinningMode = mode;
}

QVariantMap ZVBRAFURLConnectionOperation::userInfo() const
{
    QMutexLocker locker(&m_lock);
    return m_userInfo;
}

void ZVBRAFURLConnectionOperation::setUserInfo(const QVariantMap &userInfo)
{
    QMutexLocker locker(&m_lock);
    m_userInfo = userInfo;
}

// Each block is stored under the lock. Readers such as evaluateServerTrust copy the block out
// before calling it.
void ZVBRAFURLConnectionOperation::setUploadProgressBlock(UploadProgressBlock block)
{
    QMutexLocker locker(&m_lock);
    m_uploadProgress = std::move(block);
}

void ZVBRAFURLConnectionOperation::setDownloadProgressBlock(DownloadProgressBlock block)
{
    QMutexLocker locker(&m_lock);
    m_downloadProgress = std::move(block);
}

void ZVBRAFURLConnectionOperation::setWillSendRequestForAuthenticationChallengeBlock(
    AuthenticationChallengeBlock block)
{
    QMutexLocker locker(&m_lock);
    m_challengeBlock = std::move(block);
}

void ZVBRAFURLConnectionOperation::setRedirectResponseBlock(RedirectResponseBlock block)
{
    QMutexLocker locker(&m_lock);
    m_redirectBlock = std::move(block);
}

void ZVBRAFURLConnectionOperation::setCacheResponseBlock(CacheResponseBlock block)
{
    QMutexLocker locker(&m_lock);
    m_cacheResponseBlock = std::move(block);
}
