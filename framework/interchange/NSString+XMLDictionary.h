#pragma once

#include <QString>

namespace XMLDictionary {

// The text with &, <, >, " and ' as entities (the ampersand first, so that the entities made
// are not encoded again).
QString XMLEncodedString(const QString &text);

} // namespace XMLDictionary
