#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class URLRequest;
class ZVBRAFHTTPRequestOperation;

// What a class of HTTP request operations says about itself, and makes: the status codes and
// content types it accepts (none meaning any), whether it can process a request, and new
// operations. Classes are found by name, so that a client can keep a list of names. The
// accepted sets can be widened at run time for a class and those of its subclasses that do
// not answer for themselves; its superclass and sibling classes stay as they were.
class HTTPOperationClass
{
public:
    using Factory = std::function<std::shared_ptr<ZVBRAFHTTPRequestOperation>(const URLRequest &)>;
    using CanProcess = std::function<bool(const HTTPOperationClass &, const URLRequest &)>;
    using StatusCodes = std::optional<QSet<int>>;
    using ContentTypes = std::optional<QSet<QString>>;

    struct Definition
    {
        QString name;
        const HTTPOperationClass *superclass = nullptr;
        Factory factory;
        // Set when the class answers for itself (the answer itself may be "any").
        std::optional<StatusCodes> statusCodes;
        std::optional<ContentTypes> contentTypes;
        // Empty: the superclass's rule.
        CanProcess canProcess;
    };

    explicit HTTPOperationClass(Definition definition);
    HTTPOperationClass(const HTTPOperationClass &) = delete;
    HTTPOperationClass &operator=(const HTTPOperationClass &) = delete;

    QString name() const { return m_definition.name; }
    const HTTPOperationClass *superclass() const { return m_definition.superclass; }
    bool isSubclassOf(const HTTPOperationClass &other) const;

    StatusCodes acceptableStatusCodes() const;
    ContentTypes acceptableContentTypes() const;
    void addAcceptableStatusCodes(const QSet<int> &codes) const;
    void addAcceptableContentTypes(const QSet<QString> &types) const;

    bool canProcessRequest(const URLRequest &request) const;
    std::shared_ptr<ZVBRAFHTTPRequestOperation> create(const URLRequest &request) const;

    // The rule of every class below the base one: the request's "Accept" header lists a type
    // the class accepts.
    static bool acceptHeaderMeetsAcceptedTypes(const HTTPOperationClass &cls, const URLRequest &request);
    // The request's URL path ends in one of the extensions (matched exactly, case and all).
    static bool pathExtensionIsOneOf(const URLRequest &request, const QSet<QString> &extensions);

    // The class of that name; none for a name no HTTP request operation class has.
    static const HTTPOperationClass *named(const QString &name);

private:
    Definition m_definition;
    // Widened sets of this class, set by the add functions.
    mutable std::optional<StatusCodes> m_statusOverride;
    mutable std::optional<ContentTypes> m_contentOverride;
};
