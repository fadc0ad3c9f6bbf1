#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// Reads a date the user wrote, the one way every date field and imported cell reads: the
// locale's day-month-year form, read as the locale's date formatter reads it (with or without
// leading zeros; a two-digit year falls in the 100 years that start 80 years before today, so
// "25" is 2025 and "60" 1960, and a longer one as written), its long form, or ISO (2025-02-01).
// The locale's invisible marks are no part of what is read (an Arabic field shows
// "١٦‏/١٢‏/٢٠٢٦" with right-to-left marks; the user types "١٦/١٢/٢٠٢٦"), and digits are read in
// every script, the locale's own and Latin ones alike. The whole text must be the date;
// anything else gives no date.
namespace DateReader {

std::optional<QDate> read(const QString &text, const QLocale &locale = QLocale());
// The same, and then a field's own Qt date format ("yyyy-MM-dd"), its two-digit year read
// in the same window.
std::optional<QDate> read(const QString &text, const QLocale &locale, const QString &fieldFormat);

} // namespace DateReader
