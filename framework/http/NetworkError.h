#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class URLRequest;
class URLResponse;

// Error domains and user-info keys of network errors.
inline constexpr char NSURLErrorDomain[] = "NSURLErrorDomain";
inline constexpr char NSLocalizedDescriptionKey[] = "NSLocalizedDescription";
inline constexpr char NSLocalizedFailureReasonErrorKey[] = "NSLocalizedFailureReason";
inline constexpr char NSLocalizedRecoverySuggestionErrorKey[] = "NSLocalizedRecoverySuggestion";
inline constexpr char NSURLErrorFailingURLErrorKey[] = "NSErrorFailingURLKey";

// Codes of the URL-loading domain.
enum URLErrorCode : int {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorBadServerResponse = -1011,
    URLErrorUserCancelledAuthentication = -1012,
    URLErrorHTTPTooManyRedirects = -1007,
    URLErrorUserAuthenticationRequired = -1013,
    URLErrorCannotDecodeContentData = -1016,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorCannotWriteToFile = -3003,
    URLErrorServerCertificateUntrusted = -1202,
};

// An error as the toolkit reports it: a domain, a code and user info with the texts and the
// failing URL; network errors also carry the request and the response they concern.
class NetworkError
{
public:
    NetworkError() = default;
    NetworkError(const QString &domain, int code, const QVariantMap &userInfo = QVariantMap());

    bool isNull() const { return m_domain.isEmpty(); }
    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QVariantMap userInfo() const { return m_userInfo; }
    void setUserInfoValue(const QString &key, const QVariant &value);

    // The description under its key, else a generic text naming domain and code.
    QString localizedDescription() const;
    QString localizedFailureReason() const;
    QString localizedRecoverySuggestion() const;
    QUrl failingURL() const;

    // The request and response the error concerns (empty when not given).
    const URLRequest *failingURLRequest() const { return m_request.get(); }
    const URLResponse *failingURLResponse() const { return m_response.get(); }
    void setFailingURLRequest(const URLRequest &request);
    void setFailingURLResponse(const URLResponse &response);

    QVariantMap archive() const;
    static NetworkError fromArchive(const QVariantMap &archive);

private:
    QString m_domain;
    int m_code = 0;
    QVariantMap m_userInfo;
    std::shared_ptr<const URLRequest> m_request;
    std::shared_ptr<const URLResponse> m_response;
};
