// Keeping tokens in the database's user defaults of the host, shared by its users.
#include "ZVBRAFOAuth1Token.h"

#include "CredentialUserDefaults.h"

// Registration is passed straight to CredentialUserDefaults; nothing else is kept here.
void ZVBRAFOAuth1Token::registerIdentifierAtMCUserDefaults(const QString &identifier)
{
    CredentialUserDefaults::registerIdentifier(identifier);
}

bool ZVBRAFOAuth1Token::storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuth1Token> &token, const QString &identifier)
{
    // The token is kept as its property-list bytes from archivedData. No token is passed on as no
    // data, and the store's result is returned unchanged.
    return CredentialUserDefaults::store(identifier, token ? std::optional<QByteArray>(token->archivedData())
                                                         : std::nullopt);
}

std::optional<ZVBRAFOAuth1Token> ZVBRAFOAuth1Token::retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    const QByteArray data = CredentialUserDefaults::retrieve(identifier);
    // Empty bytes mean nothing is stored. Other bytes that are not a readable archive with string
    // key and secret also give no token.
    return data.isEmpty() ? std::nullopt : fromArchivedData(data);
}

bool ZVBRAFOAuth1Token::deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    return CredentialUserDefaults::remove(identifier);
}
