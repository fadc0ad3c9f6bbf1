/*
 * Keeps the sibling by guarded pointer and asks its meta-object whether it has a method.
 */
#include "ZVBRSiblingPluginBridge.h"

#include <QMetaObject>

ZVBRSiblingPluginBridge::ZVBRSiblingPluginBridge(QObject *sibling, QObject *parent)
    : QObject(parent)
    , m_sibling(sibling)
{ }

bool ZVBRSiblingPluginBridge::answers(const char *signature) const
{
    if (!m_sibling)
        return false;
    // Normalized first, so spacing or const-reference spelling in the given signature still
    // matches.
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    return m_sibling->metaObject()->indexOfMethod(normalized.constData()) >= 0;
}
