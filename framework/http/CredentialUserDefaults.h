#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Archived OAuth tokens and credentials kept in the database's user defaults of the host,
// shared by its users, each under its identifier (registered as a database default first).
namespace CredentialUserDefaults {

void registerIdentifier(const QString &identifier);
// Stores the archive, or removes the entry for none. False when there is no database or an
// archive could not be made (empty) or written.
[[nodiscard]] bool store(const QString &identifier, const std::optional<QByteArray> &archive);
// The stored archive; empty when there is none (or no database).
QByteArray retrieve(const QString &identifier);
// False when there is no database or the store refused the removal.
[[nodiscard]] bool remove(const QString &identifier);

} // namespace CredentialUserDefaults
