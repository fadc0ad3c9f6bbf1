/*
 * Builds HTTP requests against a base URL and runs them as operations on the client's own queue.
 * requestWithMethod resolves a path, copies the default headers and puts parameters into the query
 * for GET, HEAD and DELETE or into a body in the chosen format; multipartFormRequestWithMethod
 * builds on it for form uploads. HTTPRequestOperationWithRequest picks an operation type from the
 * registered class names and hands it the client's credential and certificate settings, and the
 * get/post/put/delete/patch helpers chain these steps and enqueue the result. Settings are shared
 * under m_mutex, and a reachability monitor on the base URL's host reports status.
 */
#include "ZVBRAFHTTPClient.h"

#include "BlockOperation.h"
#include "Bundle.h"
#include "Dispatch.h"
#include "DispatchGroup.h"
#include "HTTPOperationClass.h"
#include "HTTPStringEncoding.h"
#include "Json.h"
#include "Logging.h"
#include "NotificationCenter.h"
#include "OperationQueue.h"
#include "PropertyList.h"
#include "ZVBRAFNetworkReachability.h"
#include "ZVBRAFNetworking.h"
#include "ZVBRAFQueryStringPair.h"
#include "ZVBRAFStreamingMultipartFormData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <stdexcept>
#include <unicode/utrans.h>

namespace {

QUrl normalisedBaseURL(const QUrl &url)
{
    if (url.isEmpty())
        throw std::invalid_argument("Invalid parameter not satisfying: url");
    if (!url.path().isEmpty() && !url.toString(QUrl::FullyEncoded).endsWith(QLatin1Char('/'))) {
        QUrl withSlash = url;
        withSlash.setPath(url.path() + QLatin1Char('/'));
        return withSlash;
    }
    return url;
}

// True when every UTF-16 unit is at most 0x7F; empty text counts as ASCII.
bool isASCII(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// Latin letters for a text in any script, as a header value needs.
QString transliteratedToASCII(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string id = u"Any-Latin; Latin-ASCII";
    // A transliterator is opened and closed on each call; if ICU cannot make it, the text is
    // returned unchanged.
    UTransliterator *transliterator = utrans_openU(id.c_str(), int32_t(id.size()), UTRANS_FORWARD,
                                                   nullptr, 0, nullptr, &status);
    if (U_FAILURE(status) || !transliterator)
        return text;
    // Transliteration works in place and can lengthen the text, so the buffer gets room for four
    // times the input plus slack; length goes in as the input's size and comes back as the
    // result's.
    std::u16string buffer(text.size() * 4 + 16, u'\0');
    std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
    int32_t length = int32_t(text.size());
    int32_t limit = length;
    utrans_transUChars(transliterator, buffer.data(), &length, int32_t(buffer.size()), 0, &limit, &status);
    utrans_close(transliterator);
    if (U_FAILURE(status))
        return text;
    return QString::fromUtf16(buffer.data(), length);
}

// For these methods parameters go into the URL's query; every other method sends them as a body.
bool isQueryMethod(const QString &method)
{
    return method == QLatin1String("GET") || method == QLatin1String("HEAD") || method == QLatin1String("DELETE");
}

} // namespace

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFHTTPClient::clientWithBaseURL(const QUrl &url)
{
    return std::make_shared<ZVBRAFHTTPClient>(url);
}

ZVBRAFHTTPClient::ZVBRAFHTTPClient(const QUrl &url)
    : m_baseURL(normalisedBaseURL(url))
    , m_stringEncoding(HTTPStringEncoding::UTF8)
    , m_operationQueue(std::make_unique<OperationQueue>())
{
    // uiLanguages lists the user's preferences first; "en" is used when the system reports none,
    // so the header always has a value.
    QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        languages.append(QStringLiteral("en"));
    setDefaultHeader(QStringLiteral("Accept-Language"), acceptLanguageHeader(languages));
    // Sent only when a name could be found; otherwise requests carry no User-Agent from this
    // client.
    const QString userAgent = userAgentHeader();
    if (!userAgent.isEmpty())
        setDefaultHeader(QStringLiteral("User-Agent"), userAgent);
    startMonitoringNetworkReachability();
}

ZVBRAFHTTPClient::~ZVBRAFHTTPClient()
{
    stopMonitoringNetworkReachability();
}

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFHTTPClient::self()
{
    // Throws std::bad_weak_ptr for a client that is not held by a std::shared_ptr.
    return shared_from_this();
}

// Each language gets a quality falling by 0.1 from 1, printed with one significant digit: ["de",
// "fr"] gives "de;q=1, fr;q=0.9". The list ends with the first entry whose quality is 0.5 or less,
// and later languages are left out.
QString ZVBRAFHTTPClient::acceptLanguageHeader(const QStringList &languages)
{
    QStringList entries;
    for (int i = 0; i < languages.size(); ++i) {
        const float q = 1.0f - 0.1f * float(i);
        entries.append(QStringLiteral("%1;q=%2").arg(languages.at(i), QString::asprintf("%0.1g", double(q))));
        if (q <= 0.5f)
            break;
    }
    return entries.join(QStringLiteral(", "));
}

QString ZVBRAFHTTPClient::userAgentHeader()
{
    // The name comes from the bundle's executable key, then its identifier, then the application
    // name; the version from the short version key, then the build version, then the application
    // version. With no name at all the result is a null string, while an empty version still
    // yields "name/ (kernel version)".
    Bundle *bundle = Bundle::mainBundle();
    QString name = bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString() : QString();
    if (name.isEmpty() && bundle)
        name = bundle->bundleIdentifier();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    QString version = bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString()
                             : QString();
    if (version.isEmpty() && bundle)
        version = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    if (version.isEmpty())
        version = QCoreApplication::applicationVersion();
    if (name.isEmpty())
        return QString();
    QString userAgent = QStringLiteral("%1/%2 (%3 %4)").arg(name, version, QSysInfo::kernelType(), QSysInfo::kernelVersion());
    if (!isASCII(userAgent))
        userAgent = transliteratedToASCII(userAgent);
    return userAgent;
}

// Settings ---------------------------------------------------------------------------------

QByteArray ZVBRAFHTTPClient::stringEncoding() const
{
    // Every setting below is read and written under m_mutex, so callers on different threads see
    // whole values.
    QMutexLocker locker(&m_mutex);
    return m_stringEncoding;
}

void ZVBRAFHTTPClient::setStringEncoding(const QByteArray &encoding)
{
    QMutexLocker locker(&m_mutex);
    m_stringEncoding = encoding;
}

ZVBRAFHTTPClient::ParameterEncoding ZVBRAFHTTPClient::parameterEncoding() const
{
    QMutexLocker locker(&m_mutex);
    return m_parameterEncoding;
}

void ZVBRAFHTTPClient::setParameterEncoding(ParameterEncoding encoding)
{
    QMutexLocker locker(&m_mutex);
    m_parameterEncoding = encoding;
}

URLRequest::HeaderList ZVBRAFHTTPClient::defaultHeaders() const
{
    // A copy taken under the lock, so callers can iterate it without holding the mutex.
    QMutexLocker locker(&m_mutex);
    return m_defaultHeaders.allHTTPHeaderFields();
}

QString ZVBRAFHTTPClient::defaultValueForHeader(const QString &header) const
{
    QMutexLocker locker(&m_mutex);
    return m_defaultHeaders.valueForHTTPHeaderField(header);
}

void ZVBRAFHTTPClient::setDefaultHeader(const QString &header, const QString &value)
{
    QMutexLocker locker(&m_mutex);
    m_defaultHeaders.setValue(value, header);
}

void ZVBRAFHTTPClient::setAuthorizationHeaderWithUsername(const QString &username, const QString &password)
{
    // Username and password joined with a colon, UTF-8 encoded, then Base64: "a" and "b" give
    // "a:b", sent as "Basic YTpi".
    const QByteArray basic = QStringLiteral("%1:%2").arg(username, password).toUtf8().toBase64();
    setDefaultHeader(QStringLiteral("Authorization"), QStringLiteral("Basic %1").arg(QString::fromLatin1(basic)));
}

void ZVBRAFHTTPClient::setAuthorizationHeaderWithToken(const QString &token)
{
    // Shares the header name with the Basic form, so whichever was set last is the one stored.
    setDefaultHeader(QStringLiteral("Authorization"), QStringLiteral("Token token=\"%1\"").arg(token));
}

void ZVBRAFHTTPClient::clearAuthorizationHeader()
{
    setDefaultHeader(QStringLiteral("Authorization"), QString());
}

URLCredential ZVBRAFHTTPClient::defaultCredential() const
{
    QMutexLocker locker(&m_mutex);
    return m_defaultCredential;
}

void ZVBRAFHTTPClient::setDefaultCredential(const URLCredential &credential)
{
    QMutexLocker locker(&m_mutex);
    m_defaultCredential = credential;
}

AFSSLPinningMode ZVBRAFHTTPClient::defaultSSLPinningMode() const
{
    QMutexLocker locker(&m_mutex);
    return m_defaultPinningMode;
}

void ZVBRAFHTTPClient::setDefaultSSLPinningMode(AFSSLPinningMode mode)
{
    QMutexLocker locker(&m_mutex);
    m_defaultPinningMode = mode;
}

bool ZVBRAFHTTPClient::allowsInvalidSSLCertificate() const
{
    QMutexLocker locker(&m_mutex);
    return m_allowsInvalidSSLCertificate;
}

void ZVBRAFHTTPClient::setAllowsInvalidSSLCertificate(bool allows)
{
    QMutexLocker locker(&m_mutex);
    m_allowsInvalidSSLCertificate = allows;
}

// Requests ---------------------------------------------------------------------------------

URLRequest ZVBRAFHTTPClient::requestWithMethod(const QString &method, const QString &path,
                                               const QVariant &parameters)
{
    // An empty method throws std::invalid_argument; an empty path resolves to the base URL itself.
    if (method.isEmpty())
        throw std::invalid_argument("Invalid parameter not satisfying: method");
    const QString relative = path.isNull() ? QString() : path;
    URLRequest request(m_baseURL.resolved(QUrl(relative)));
    request.setHTTPMethod(method);
    // The default headers are a snapshot from defaultHeaders(), so the mutex is not held while the
    // request is built.
    for (const auto &header : defaultHeaders())
        request.setValue(header.second, header.first);
    // An invalid QVariant means no parameters: the request gets neither a query nor a body.
    if (!parameters.isValid())
        return request;

    const QByteArray encoding = stringEncoding();
    if (isQueryMethod(method)) {
        const QString query = ZVBRAFQueryStringFromParametersWithEncoding(parameters, encoding);
        // The parameters join the query, which ends where a fragment ("#...") begins: written
        // after the fragment they would never reach the server.
        const QUrl url = request.url();
        const QUrl withoutFragment = url.adjusted(QUrl::RemoveFragment);
        const QString separator = withoutFragment.hasQuery() ? QStringLiteral("&") : QStringLiteral("?");
        QString text = withoutFragment.toString(QUrl::FullyEncoded) + separator + query;
        if (url.hasFragment())
            text += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
        // The text is already fully encoded, so it is parsed strictly rather than repaired in
        // tolerant mode.
        request.setURL(QUrl(text, QUrl::StrictMode));
        return request;
    }

    // The body in the parameter encoding's format, with its type and the charset; parameters
    // the format cannot hold are logged and the request goes without a body.
    const QString charset = HTTPStringEncoding::IANACharSetName(encoding);
    // Content-Type with the charset is set even when serialising failed, so such a request still
    // names a type while carrying no body.
    const auto setBody = [&](const char *mimeType, const QByteArray &body, const QString &error) {
        request.setValue(QStringLiteral("%1; charset=%2").arg(QLatin1String(mimeType), charset),
                         QStringLiteral("Content-Type"));
        if (!error.isEmpty())
            HLOG(QStringLiteral("%1 %2: %3").arg(className(), QStringLiteral("requestWithMethod"), error));
        else
            request.setHTTPBody(body);
    };
    QString error;
    switch (parameterEncoding()) {
    case AFFormURLParameterEncoding: {
        // Form bodies reuse the query string, encoded in the client's encoding with UTF-8 as the
        // fallback; error stays empty here, so this case always gets a body.
        const QString query = ZVBRAFQueryStringFromParametersWithEncoding(parameters, encoding);
        setBody("application/x-www-form-urlencoded",
                HTTPStringEncoding::encode(query, encoding).value_or(query.toUtf8()), error);
        break;
    }
    case AFJSONParameterEncoding: {
        // Json::serialize and PropertyList::write report failure through the error string, which
        // then decides between setting the body and logging.
        const QByteArray body = Json::serialize(parameters, &error);
        setBody("application/json", body, error);
        break;
    }
    case AFPropertyListParameterEncoding: {
        const QByteArray body = PropertyList::write(parameters, &error);
        setBody("application/x-plist", body, error);
        break;
    }
    }
    return request;
}

URLRequest ZVBRAFHTTPClient::multipartFormRequestWithMethod(const QString &method, const QString &path,
                                                            const QVariant &parameters,
                                                            const ConstructingBodyBlock &block)
{
    if (method.isEmpty())
        throw std::invalid_argument("Invalid parameter not satisfying: method");
    // GET and HEAD carry no body, so a form request with either throws.
    if (method == QLatin1String("GET") || method == QLatin1String("HEAD"))
        throw std::invalid_argument("Invalid parameter not satisfying: ![method isEqualToString:@\"GET\"] "
                                    "&& ![method isEqualToString:@\"HEAD\"]");
    const QByteArray encoding = stringEncoding();
    // The base request comes from requestWithMethod without parameters, so it has the resolved URL
    // and default headers but no query or body; the form data supplies the body.
    ZVBRAFStreamingMultipartFormData formData(requestWithMethod(method, path), encoding);
    if (parameters.isValid()) {
        // Parameters are flattened with an empty top-level key into field/value pairs, one form
        // part each, in the order the pairs come.
        for (const ZVBRAFQueryStringPair &pair : ZVBRAFQueryStringPairsFromKeyAndValue(QString(), parameters)) {
            const QVariant value = pair.value();
            // Invalid and JSON-null values become empty parts; byte arrays go unchanged, and a
            // null array is replaced by an empty, non-null one.
            QByteArray data("");
            if (value.metaType().id() == QMetaType::QByteArray) {
                data = value.toByteArray();
                if (data.isNull())
                    data = QByteArray("");
            } else if (value.isValid() && !Json::isNull(value)) {
                // Text the encoding cannot hold goes as UTF-8, as in query strings, rather than
                // leaving its field out of the form.
                const QString text = ZVBRAFParameterDescription(value);
                data = HTTPStringEncoding::encode(text, encoding).value_or(text.toUtf8());
                if (data.isNull())
                    data = QByteArray("");
            }
            formData.appendPartWithFormData(data, pair.field());
        }
    }
    // The block runs after the parameter parts, so any parts it appends follow them; finalizing
    // then closes the body.
    if (block)
        block(formData);
    return formData.requestByFinalizingMultipartFormData();
}

// Operations -------------------------------------------------------------------------------

QStringList ZVBRAFHTTPClient::registeredHTTPOperationClassNames() const
{
    QMutexLocker locker(&m_mutex);
    return m_classNames;
}

bool ZVBRAFHTTPClient::registerHTTPOperationClass(const QString &className)
{
    // Only names of known subclasses of the request operation class are accepted. A name
    // registered again moves to the front, so the latest registration is tried first and the name
    // appears once.
    const HTTPOperationClass *cls = HTTPOperationClass::named(className);
    if (!cls || !cls->isSubclassOf(ZVBRAFHTTPRequestOperation::staticClass()))
        return false;
    QMutexLocker locker(&m_mutex);
    m_classNames.removeAll(className);
    m_classNames.prepend(className);
    return true;
}

bool ZVBRAFHTTPClient::registerHTTPOperationClass(const HTTPOperationClass &operationClass)
{
    return registerHTTPOperationClass(operationClass.name());
}

void ZVBRAFHTTPClient::unregisterHTTPOperationClass(const QString &className)
{
    QMutexLocker locker(&m_mutex);
    m_classNames.removeAll(className);
}

std::shared_ptr<ZVBRAFHTTPRequestOperation>
ZVBRAFHTTPClient::HTTPRequestOperationWithRequest(const URLRequest &request, Success success, Failure failure)
{
    std::shared_ptr<ZVBRAFHTTPRequestOperation> operation;
    // Names are tried front to back and the first class that can process the request makes the
    // operation; with none, the base operation class is used. The list is a snapshot, so the mutex
    // is not held during the search.
    for (const QString &name : registeredHTTPOperationClassNames()) {
        const HTTPOperationClass *cls = HTTPOperationClass::named(name);
        if (cls && cls->canProcessRequest(request)) {
            operation = cls->create(request);
            break;
        }
    }
    if (!operation)
        operation = std::make_shared<ZVBRAFHTTPRequestOperation>(request);
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    // Credential and certificate settings are read once, when the operation is made.
    operation->setCredential(defaultCredential());
    operation->setSSLPinningMode(defaultSSLPinningMode());
    operation->setAllowsInvalidSSLCertificate(allowsInvalidSSLCertificate());
    return operation;
}

void ZVBRAFHTTPClient::enqueueHTTPRequestOperation(const std::shared_ptr<ZVBRAFHTTPRequestOperation> &operation)
{
    m_operationQueue->addOperation(operation);
}

void ZVBRAFHTTPClient::cancelAllHTTPOperationsWithMethod(const QString &method, const QString &path)
{
    // The path is resolved through the same base as real requests, so "users" matches an operation
    // whose URL path is "/api/users"; the method only builds that URL, and a null method matches
    // operations of any method.
    const QString pathToMatch =
        requestWithMethod(method.isNull() ? QStringLiteral("GET") : method, path).url().path();
    // Only HTTP request operations are checked; other operations in the queue are left alone.
    for (const auto &operation : m_operationQueue->operations()) {
        auto http = std::dynamic_pointer_cast<ZVBRAFHTTPRequestOperation>(operation);
        if (!http)
            continue;
        const URLRequest request = http->request();
        if ((method.isNull() || request.HTTPMethod() == method) && request.url().path() == pathToMatch)
            http->cancel();
    }
}

void ZVBRAFHTTPClient::enqueueBatchOfHTTPRequestOperationsWithRequests(const QList<URLRequest> &requests,
                                                                      BatchProgress progress,
                                                                      BatchCompletion completion)
{
    QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> operations;
    for (const URLRequest &request : requests)
        operations.append(HTTPRequestOperationWithRequest(request, nullptr, nullptr));
    enqueueBatchOfHTTPRequestOperations(operations, std::move(progress), std::move(completion));
}

void ZVBRAFHTTPClient::enqueueBatchOfHTTPRequestOperations(
    const QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> &operations, BatchProgress progress,
    BatchCompletion completion)
{
    // The group counts operations whose wrapped completion has not yet run. batchedOperation
    // depends on every operation, so it starts after they finish, then waits through group.notify
    // until every wrapped completion has left the group before calling completion with the
    // operations.
    DispatchGroup group;
    auto batchedOperation = BlockOperation::blockOperationWithBlock([group, operations, completion]() mutable {
        group.notify(nullptr, [operations, completion]() {
            if (completion)
                completion(operations);
        });
    });

    for (const auto &operation : operations) {
        // The operation's own completion block is kept and called first inside the wrapper, so
        // installing the wrapper does not lose it.
        std::function<void()> original = operation->completionBlock();
        std::weak_ptr<ZVBRAFHTTPRequestOperation> weakOperation = operation;
        operation->setCompletionBlock([weakOperation, original, group, operations, progress]() mutable {
            auto strongOperation = weakOperation.lock();
            // The wrapper runs on the operation's success callback queue, or with no queue when
            // the operation has already been freed.
            QObject *queue = strongOperation ? strongOperation->successCallbackQueue() : nullptr;
            group.async(queue, [original, group, operations, progress]() mutable {
                if (original)
                    original();
                // Progress counts the operations reporting finished at that moment, out of the
                // whole batch.
                int finished = 0;
                for (const auto &op : operations)
                    finished += op->isFinished() ? 1 : 0;
                if (progress)
                    progress(finished, int(operations.size()));
                group.leave();
            });
        });
        // enter comes before any operation is queued, so no leave can run before its matching
        // enter.
        group.enter();
        batchedOperation->addDependency(operation);
    }
    // The operations are queued before the batch operation, which waits on them through its
    // dependencies.
    QList<std::shared_ptr<Operation>> all(operations.begin(), operations.end());
    m_operationQueue->addOperations(all);
    m_operationQueue->addOperation(batchedOperation);
}

void ZVBRAFHTTPClient::enqueueWithMethod(const QString &method, const QString &path, const QVariant &parameters,
                                         Success success, Failure failure)
{
    const URLRequest request = requestWithMethod(method, path, parameters);
    enqueueHTTPRequestOperation(HTTPRequestOperationWithRequest(request, std::move(success), std::move(failure)));
}

void ZVBRAFHTTPClient::getPath(const QString &path, const QVariant &parameters, Success success, Failure failure)
{
    enqueueWithMethod(QStringLiteral("GET"), path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFHTTPClient::postPath(const QString &path, const QVariant &parameters, Success success, Failure failure)
{
    enqueueWithMethod(QStringLiteral("POST"), path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFHTTPClient::putPath(const QString &path, const QVariant &parameters, Success success, Failure failure)
{
    enqueueWithMethod(QStringLiteral("PUT"), path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFHTTPClient::deletePath(const QString &path, const QVariant &parameters, Success success, Failure failure)
{
    enqueueWithMethod(QStringLiteral("DELETE"), path, parameters, std::move(success), std::move(failure));
}

void ZVBRAFHTTPClient::patchPath(const QString &path, const QVariant &parameters, Success success, Failure failure)
{
    enqueueWithMethod(QStringLiteral("PATCH"), path, parameters, std::move(success), std::move(failure));
}

// Reachability -----------------------------------------------------------------------------

int ZVBRAFHTTPClient::networkReachabilityStatus() const
{
    // Atomic: written by the reachability callback and read here without the mutex.
    return m_reachabilityStatus.load();
}

void ZVBRAFHTTPClient::setReachabilityStatusChangeBlock(ReachabilityStatusBlock block)
{
    QMutexLocker locker(&m_mutex);
    m_reachabilityBlock = std::move(block);
}

void ZVBRAFHTTPClient::startMonitoringNetworkReachability()
{
    // Starting again replaces the previous monitor. A base URL without a host, such as a file URL,
    // gets no monitor, and the status is then never updated.
    stopMonitoringNetworkReachability();
    if (m_baseURL.isEmpty() || m_baseURL.host().isEmpty())
        return;
    m_reachability = std::make_unique<ZVBRAFNetworkReachability>(m_baseURL.host());
    // The reachability object belongs to this client and goes with it, so the callback never
    // outlives the client.
    m_reachability->start([this](int status, bool changed) {
        m_reachabilityStatus = status;
        // The block is copied under the lock and called after releasing it, so user code never
        // runs while the mutex is held.
        ReachabilityStatusBlock block;
        {
            QMutexLocker locker(&m_mutex);
            block = m_reachabilityBlock;
        }
        if (block)
            block(status);
        // The notification is posted later through Dispatch::async and only when the status
        // changed, while the block above hears every report.
        if (changed) {
            Dispatch::async(nullptr, [status]() {
                NotificationCenter::defaultCenter().postNotification(
                    QString::fromLatin1(ZVBRAFNetworkingReachabilityDidChangeNotification), nullptr,
                    {{QString::fromLatin1(ZVBRAFNetworkingReachabilityNotificationStatusItem), status}});
            });
        }
    });
}

void ZVBRAFHTTPClient::stopMonitoringNetworkReachability()
{
    if (!m_reachability)
        return;
    m_reachability->stop();
    // Deleted on its own thread, where its events are.
    m_reachability.release()->deleteLater();
}

// Description, archiving, copying ------------------------------------------------------------

QString ZVBRAFHTTPClient::description() const
{
    QStringList headers;
    // Headers appear as name = "value" pairs joined by semicolons; the object's address is printed
    // in base 16.
    for (const auto &header : defaultHeaders())
        headers.append(QStringLiteral("%1 = \"%2\"").arg(header.first, header.second));
    return QStringLiteral("<%1: 0x%2, baseURL: %3, defaultHeaders: {%4}, registeredOperationClasses: (%5), "
                          "operationQueue: <OperationQueue: %6 operations>>")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(m_baseURL.toString(QUrl::FullyEncoded), headers.join(QStringLiteral("; ")),
             registeredHTTPOperationClassNames().join(QStringLiteral(", ")))
        .arg(m_operationQueue->operationCount());
}

QVariantMap ZVBRAFHTTPClient::archive() const
{
    // Headers are kept as a list of [name, value] pairs so their order survives; the credential,
    // pinning mode, certificate setting and reachability block are not archived.
    QVariantList headers;
    for (const auto &header : defaultHeaders())
        headers.append(QVariant(QVariantList{header.first, header.second}));
    return {
        {QStringLiteral("baseURL"), m_baseURL.toString(QUrl::FullyEncoded)},
        {QStringLiteral("stringEncoding"), QString::fromLatin1(stringEncoding())},
        {QStringLiteral("parameterEncoding"), int(parameterEncoding())},
        {QStringLiteral("registeredHTTPOperationClassNames"), registeredHTTPOperationClassNames()},
        {QStringLiteral("defaultHeaders"), headers},
    };
}

void ZVBRAFHTTPClient::restoreFromArchive(const QVariantMap &archive)
{
    // Keys absent from the archive keep their current values. A header list, when present,
    // replaces all default headers, including the Accept-Language and User-Agent set by the
    // constructor; entries that are not two-element lists are skipped.
    QMutexLocker locker(&m_mutex);
    if (archive.contains(QStringLiteral("stringEncoding")))
        m_stringEncoding = archive.value(QStringLiteral("stringEncoding")).toString().toLatin1();
    if (archive.contains(QStringLiteral("parameterEncoding")))
        m_parameterEncoding = ParameterEncoding(archive.value(QStringLiteral("parameterEncoding")).toInt());
    if (archive.contains(QStringLiteral("registeredHTTPOperationClassNames")))
        m_classNames = archive.value(QStringLiteral("registeredHTTPOperationClassNames")).toStringList();
    if (archive.contains(QStringLiteral("defaultHeaders"))) {
        m_defaultHeaders = URLRequest();
        for (const QVariant &entry : archive.value(QStringLiteral("defaultHeaders")).toList()) {
            const QVariantList pair = entry.toList();
            if (pair.size() == 2)
                m_defaultHeaders.setValue(pair.at(1).toString(), pair.at(0).toString());
        }
    }
}

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFHTTPClient::clientFromArchive(const QVariantMap &archive)
{
    // A missing or empty "baseURL" makes the constructor throw std::invalid_argument.
    auto client = clientWithBaseURL(QUrl(archive.value(QStringLiteral("baseURL")).toString()));
    client->restoreFromArchive(archive);
    return client;
}

void ZVBRAFHTTPClient::copyPropertiesTo(ZVBRAFHTTPClient &other) const
{
    // Both locks are held so neither client changes mid-copy. The reachability block is copied,
    // but the credential, pinning mode and certificate setting are not.
    QMutexLocker locker(&m_mutex);
    QMutexLocker otherLocker(&other.m_mutex);
    other.m_stringEncoding = m_stringEncoding;
    other.m_parameterEncoding = m_parameterEncoding;
    other.m_classNames = m_classNames;
    other.m_defaultHeaders = m_defaultHeaders;
    other.m_reachabilityBlock = m_reachabilityBlock;
}

std::shared_ptr<ZVBRAFHTTPClient> ZVBRAFHTTPClient::copy() const
{
    // The base URL is already normalised, so the copy gets the same one, along with its own queue
    // and reachability monitor from the constructor.
    auto client = clientWithBaseURL(m_baseURL);
    copyPropertiesTo(*client);
    return client;
}
