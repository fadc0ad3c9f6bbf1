#pragma once

#include <QVariant>

class DLPObject;

// People and organisations keep one e-mail address, as the custom value "emailAddress"
// their forms edit. Read as "defaultEmailAddress" it is a dictionary whose "url" is the
// address (as an e-mail address record reads); nothing when the party has none.
namespace PartyEmailAddress {

constexpr const char *CustomValueKey = "emailAddress";
constexpr const char *DefaultKey = "defaultEmailAddress";

QVariant defaultEmailAddress(const DLPObject &party);

} // namespace PartyEmailAddress
