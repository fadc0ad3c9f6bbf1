// Keeping credentials in the database's user defaults of the host, shared by its users.
#include "ZVBRAFOAuthCredential.h"

#include "CredentialUserDefaults.h"

// Forwards directly to CredentialUserDefaults.
void ZVBRAFOAuthCredential::registerIdentifierAtMCUserDefaults(const QString &identifier)
{
    CredentialUserDefaults::registerIdentifier(identifier);
}

bool ZVBRAFOAuthCredential::storeCredentialToMCUserDefaults(const std::optional<ZVBRAFOAuthCredential> &credential, const QString &identifier)
{
    // The credential is stored as its property-list archive bytes. Passing no credential hands
    // nullopt to the store in place of the bytes.
    return CredentialUserDefaults::store(identifier, credential ? std::optional<QByteArray>(credential->archivedData())
                                                         : std::nullopt);
}

std::optional<ZVBRAFOAuthCredential> ZVBRAFOAuthCredential::retrieveCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    const QByteArray data = CredentialUserDefaults::retrieve(identifier);
    // Empty data counts as no credential, and bytes that cannot be read also give none through
    // fromArchivedData.
    return data.isEmpty() ? std::nullopt : fromArchivedData(data);
}

bool ZVBRAFOAuthCredential::deleteCredentialWithIdentifierFromMCUserDefaults(const QString &identifier)
{
    return CredentialUserDefaults::remove(identifier);
}
