// Keeping credentials in the database's user defaults of the host, shared by its users.
#include "ZVBRAFOAuthCredential.h"

#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRHelper.h"

void ZVBRAFOAuthCredential::registerIdentifierAtMCUserDefaults(const QString &identifier)
{
    zvbrRegisterDatabaseUserDefaultWithKey(identifier, QStringLiteral("String"), QVariant(), false);
}

bool ZVBRAFOAuthCredential::storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuthCredential> &credential,
                                                            const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    if (!credential)
        return defaults->removeObjectForKey(identifier);
    const QByteArray data = credential->archivedData();
    return !data.isEmpty() && defaults->setData(data, identifier);
}

std::optional<ZVBRAFOAuthCredential>
ZVBRAFOAuthCredential::retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return std::nullopt;
    const QByteArray data = defaults->dataForKey(identifier);
    return data.isEmpty() ? std::nullopt : fromArchivedData(data);
}

bool ZVBRAFOAuthCredential::deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (defaults)
        defaults->removeObjectForKey(identifier);
    return true;
}
