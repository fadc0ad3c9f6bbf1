// An operation kept as a property list and made again from one, and copies of it.
#include "ZVBRAFURLConnectionOperation.h"

#include <QMutexLocker>

QString ZVBRAFURLConnectionOperation::description() const
{
    // The cancelled flag reads "YES" or "NO", a missing response reads "(null)", and the address
    // is written in hexadecimal.
    QMutexLocker locker(&m_lock);
    return QStringLiteral("<%1: %2, state: %3, cancelled: %4 request: %5, response: %6>")
        .arg(className(),
             QStringLiteral("0x%1").arg(quintptr(this), 0, 16),
             keyPathForState(m_state),
             isCancelled() ? QStringLiteral("YES") : QStringLiteral("NO"),
             m_request.description(),
             m_response ? m_response->description() : QStringLiteral("(null)"));
}

QVariantMap ZVBRAFURLConnectionOperation::archive()
{
    // pause() is called before the lock is taken.
    pause();
    QMutexLocker locker(&m_lock);
    // An operation that is executing or paused is stored as ready, so a restored copy starts over
    // instead of resuming a transfer that no longer exists. For example, a paused operation is
    // archived with state ReadyState.
    const State stored = (m_state == ExecutingState || m_state == PausedState) ? ReadyState : m_state;
    QVariantMap map{
        {QStringLiteral("request"), m_request.archive()},
        {QStringLiteral("state"), int(stored)},
        {QStringLiteral("isCancelled"), isCancelled()},
        {QStringLiteral("responseData"), m_responseData},
        {QStringLiteral("totalBytesRead"), m_totalBytesRead.load()},
        {QStringLiteral("allowsInvalidSSLCertificate"), m_allowsInvalidSSLCertificate},
    };
    // A response and an error are written only when present, so restoreFromArchive leaves them
    // unset when their keys are missing.
    if (m_response)
        map.insert(QStringLiteral("response"), m_response->archive());
    if (!m_error.isNull())
        map.insert(QStringLiteral("error"), m_error.archive());
    return map;
}

void ZVBRAFURLConnectionOperation::restoreFromArchive(const QVariantMap &archive)
{
    QMutexLocker locker(&m_lock);
    // The flag first: a cancelled operation that had finished comes back finished.
    if (archive.value(QStringLiteral("isCancelled")).toBool())
        markCancelled();
    const auto stored = State(archive.value(QStringLiteral("state")).toInt());
    // Only finished, paused and ready states are taken from the archive; any other value leaves
    // the state the constructor set. Missing keys give empty data, 0 bytes read and false.
    if (stored == FinishedState || stored == PausedState || stored == ReadyState)
        m_state = stored;
    if (archive.contains(QStringLiteral("response")))
        m_response = URLResponse::fromArchive(archive.value(QStringLiteral("response")).toMap());
    if (archive.contains(QStringLiteral("error")))
        m_error = NetworkError::fromArchive(archive.value(QStringLiteral("error")).toMap());
    m_responseData = archive.value(QStringLiteral("responseData")).toByteArray();
    m_totalBytesRead = archive.value(QStringLiteral("totalBytesRead")).toLongLong();
    m_allowsInvalidSSLCertificate = archive.value(QStringLiteral("allowsInvalidSSLCertificate")).toBool();
}

std::shared_ptr<ZVBRAFURLConnectionOperation>
ZVBRAFURLConnectionOperation::operationFromArchive(const QVariantMap &archive)
{
    // The request is read first because the constructor needs it; every other value is restored
    // afterwards.
    auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(
        URLRequest::fromArchive(archive.value(QStringLiteral("request")).toMap()));
    operation->restoreFromArchive(archive);
    return operation;
}

void ZVBRAFURLConnectionOperation::copyPropertiesTo(ZVBRAFURLConnectionOperation &other) const
{
    // This copies only the blocks and the invalid-certificate flag; the request, credential,
    // pinning mode, user info, response and data are not copied. It takes this operation's lock
    // and then the other's, so copying an operation into itself would take the same lock twice.
    QMutexLocker locker(&m_lock);
    QMutexLocker otherLocker(&other.m_lock);
    other.m_uploadProgress = m_uploadProgress;
    other.m_downloadProgress = m_downloadProgress;
    other.m_challengeBlock = m_challengeBlock;
    other.m_redirectBlock = m_redirectBlock;
    other.m_cacheResponseBlock = m_cacheResponseBlock;
    other.m_allowsInvalidSSLCertificate = m_allowsInvalidSSLCertificate;
}

std::shared_ptr<ZVBRAFURLConnectionOperation> ZVBRAFURLConnectionOperation::copy() const
{
    // request() releases its lock before copyPropertiesTo takes it again.
    auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(request());
    copyPropertiesTo(*operation);
    return operation;
}
