// Keeping tokens in the database's user defaults of the host, shared by its users.
#include "ZVBRAFOAuth1Token.h"

#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRHelper.h"

void ZVBRAFOAuth1Token::registerIdentifierAtMCUserDefaults(const QString &identifier)
{
    zvbrRegisterDatabaseUserDefaultWithKey(identifier, QStringLiteral("String"), QVariant(), false);
}

bool ZVBRAFOAuth1Token::storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuth1Token> &token,
                                                        const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    if (!token)
        return defaults->removeObjectForKey(identifier);
    const QByteArray data = token->archivedData();
    return !data.isEmpty() && defaults->setData(data, identifier);
}

std::optional<ZVBRAFOAuth1Token>
ZVBRAFOAuth1Token::retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return std::nullopt;
    const QByteArray data = defaults->dataForKey(identifier);
    return data.isEmpty() ? std::nullopt : fromArchivedData(data);
}

bool ZVBRAFOAuth1Token::deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    registerIdentifierAtMCUserDefaults(identifier);
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (defaults)
        defaults->removeObjectForKey(identifier);
    return true;
}
