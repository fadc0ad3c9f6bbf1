#pragma once

#include <QString>

// The text with &, <, >, " and ' as entities, the ampersand first.
QString zvbrXMLEncodedString(const QString &text);
