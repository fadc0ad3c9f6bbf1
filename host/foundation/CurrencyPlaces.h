#pragma once

#include <QString>

// The number of decimal places a currency's money has (ISO 4217, as ICU knows them): 2 for
// most, 0 for the yen and the won, 3 for the Kuwaiti, Bahraini and Tunisian dinars. A code
// ICU does not know (a business's own currency) has 2, as every currency had before.
int currencyDecimalPlaces(const QString &currencyCode);
