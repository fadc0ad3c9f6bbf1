/*
 * Reads, writes and removes byte archives under an identifier in the host's database user
 * defaults. The identifier is registered as a string default before every access. Each call gives
 * false or an empty array when no defaults object is available.
 */
#include "CredentialUserDefaults.h"

#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRHelper.h"

namespace CredentialUserDefaults {

void registerIdentifier(const QString &identifier)
{
    zvbrRegisterDatabaseUserDefaultWithKey(identifier, QStringLiteral("String"), QVariant(), false);
}

bool store(const QString &identifier, const std::optional<QByteArray> &archive)
{
    registerIdentifier(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    if (!archive)
        return defaults->removeObjectForKey(identifier);
    // An empty archive is refused before any write, so the call returns false and leaves a stored
    // value untouched.
    return !archive->isEmpty() && defaults->setData(*archive, identifier);
}

QByteArray retrieve(const QString &identifier)
{
    registerIdentifier(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults ? defaults->dataForKey(identifier) : QByteArray();
}

bool remove(const QString &identifier)
{
    registerIdentifier(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults && defaults->removeObjectForKey(identifier);
}

} // namespace CredentialUserDefaults
