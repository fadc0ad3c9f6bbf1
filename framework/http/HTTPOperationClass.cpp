/*
 * Describes classes of HTTP request operations, each registered by name in a process-wide table
 * when it is constructed. Accepted status codes and content types, and the canProcess rule, are
 * looked up by walking from a class up its superclass chain. The first class that answers wins,
 * with a run-time widened set checked before the class's own definition. One static mutex guards
 * both the table and the widened sets.
 */
#include "HTTPOperationClass.h"

#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFImageRequestOperation.h"
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFPropertyListRequestOperation.h"
#include "ZVBRAFXMLRequestOperation.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, const HTTPOperationClass *> &registry()
{
    // Holds raw pointers, so a registered class must outlive any lookup. A later class with the
    // same name replaces the earlier one.
    static QHash<QString, const HTTPOperationClass *> classes;
    return classes;
}

} // namespace

HTTPOperationClass::HTTPOperationClass(Definition definition)
    : m_definition(std::move(definition))
{
    QMutexLocker locker(&registryMutex());
    registry().insert(m_definition.name, this);
}

bool HTTPOperationClass::isSubclassOf(const HTTPOperationClass &other) const
{
    for (const HTTPOperationClass *c = this; c; c = c->superclass()) {
        if (c == &other)
            return true;
    }
    return false;
}

HTTPOperationClass::StatusCodes HTTPOperationClass::acceptableStatusCodes() const
{
    QMutexLocker locker(&registryMutex());
    // The outer optional says whether a level answers. A level whose answer is "any" stops the
    // walk with nullopt, and a parent's narrower set is never reached.
    for (const HTTPOperationClass *c = this; c; c = c->superclass()) {
        if (c->m_statusOverride)
            return *c->m_statusOverride;
        if (c->m_definition.statusCodes)
            return *c->m_definition.statusCodes;
    }
    return std::nullopt;
}

HTTPOperationClass::ContentTypes HTTPOperationClass::acceptableContentTypes() const
{
    QMutexLocker locker(&registryMutex());
    for (const HTTPOperationClass *c = this; c; c = c->superclass()) {
        if (c->m_contentOverride)
            return *c->m_contentOverride;
        if (c->m_definition.contentTypes)
            return *c->m_definition.contentTypes;
    }
    return std::nullopt;
}

void HTTPOperationClass::addAcceptableStatusCodes(const QSet<int> &codes) const
{
    // The inherited answer is the starting point, so codes already accepted through a superclass
    // are kept. When that answer is "any", the stored set becomes exactly `codes`. The superclass
    // itself is left unchanged.
    QSet<int> united = acceptableStatusCodes().value_or(QSet<int>());
    united.unite(codes);
    QMutexLocker locker(&registryMutex());
    m_statusOverride = StatusCodes(united);
}

void HTTPOperationClass::addAcceptableContentTypes(const QSet<QString> &types) const
{
    QSet<QString> united = acceptableContentTypes().value_or(QSet<QString>());
    united.unite(types);
    QMutexLocker locker(&registryMutex());
    m_contentOverride = ContentTypes(united);
}

bool HTTPOperationClass::canProcessRequest(const URLRequest &request) const
{
    for (const HTTPOperationClass *c = this; c; c = c->superclass()) {
        // The rule found up the chain is called with this class, not the one defining it, so an
        // inherited Accept-header rule checks this class's own content types.
        if (c->m_definition.canProcess)
            return c->m_definition.canProcess(*this, request);
    }
    return false;
}

std::shared_ptr<ZVBRAFHTTPRequestOperation> HTTPOperationClass::create(const URLRequest &request) const
{
    // The factory is not inherited; a class without one creates nothing.
    return m_definition.factory ? m_definition.factory(request) : nullptr;
}

const HTTPOperationClass *HTTPOperationClass::named(const QString &name)
{
    // The toolkit's own classes are known before anyone asks for them.
    ZVBRAFHTTPRequestOperation::staticClass();
    ZVBRAFJSONRequestOperation::staticClass();
    ZVBRAFXMLRequestOperation::staticClass();
    ZVBRAFPropertyListRequestOperation::staticClass();
    ZVBRAFImageRequestOperation::staticClass();
    // The lock is taken only after the calls above, because the constructor takes this same
    // non-recursive mutex.
    QMutexLocker locker(&registryMutex());
    return registry().value(name);
}

bool HTTPOperationClass::acceptHeaderMeetsAcceptedTypes(const HTTPOperationClass &cls, const URLRequest &request)
{
    const auto accepted = cls.acceptableContentTypes();
    const auto asked = ZVBRAFContentTypesFromHTTPHeader(request.valueForHTTPHeaderField(QStringLiteral("Accept")));
    // Refused when the class accepts any type (nullopt) or the header yields no set.
    return accepted && asked && accepted->intersects(*asked);
}

bool HTTPOperationClass::pathExtensionIsOneOf(const URLRequest &request, const QSet<QString> &extensions)
{
    // Only the part after the last dot counts: "/a/b.tar.gz" gives "gz", and a path with no dot
    // gives an empty suffix.
    return extensions.contains(QFileInfo(request.url().path()).suffix());
}
