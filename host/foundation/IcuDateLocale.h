#pragma once

#include <QLocale>

#include <unicode/locid.h>

// The ICU locale that reads and writes dates as the program's own fields, lists and PDFs show
// them: the locale's language, script and region (Serbian in Latin letters writes "dec", not
// "дец"), and the Gregorian calendar that Qt writes every date in, whatever calendar ICU
// would take for the region (Buddhist in Thailand, Persian in Iran, Islamic in Saudi Arabia).
icu::Locale icuDateLocale(const QLocale &locale = QLocale());
