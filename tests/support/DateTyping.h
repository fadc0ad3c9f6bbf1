#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DateField;
class QDateEdit;

// A date typed into a date field as a user types it, key by key, in the forms users of each
// locale write: what is typed is stored, or refused with the date held before shown again.
namespace DateTyping {

// How the typing ends: Return, the field left for another (by code), Tab, Shift+Tab, or a
// click on another field.
enum class Ending { Return, LeavingField, Tab, Backtab, ClickElsewhere };
const char *describe(Ending ending);

struct Case
{
    const char *locale;
    bool fromNone; // the field shows no date when the typing starts
    const char *typed;
    QDate expected; // invalid: refused, the field keeps what it held
    Ending ending;
};

// The time the cases are read at: a two-digit year falls in 1946 to 2045 ("47" is 1947).
QDateTime now();
// The date a field shows before the typing, unless it shows none.
QDate startDate();
// en_AU, en_US, de_DE and en_GB: the locale's short form with and without leading zeros, a
// two- and a four-digit year, the other order of day and month and junk refused; typed into a
// field showing a date and, where the field can show none, into one showing none.
std::vector<Case> cases(bool fieldCanShowNone);
std::string describe(const Case &c, const char *field);

// Enters the field with the Tab key's focus (its window shown and active), types the text key
// by key and ends the typing.
void type(QDateEdit *field, const QString &text, Ending ending);

// A date field of a real screen, opened in the current default locale on a record that holds
// startDate() or (fromNone) no date, and what the record stores now.
struct OpenField
{
    QDateEdit *field = nullptr;
    std::function<std::optional<QDate>()> stored;
};
using FieldOpener = std::function<OpenField(bool fromNone)>;

// Runs every case on the field (opened anew for each, in the case's locale); failures name the
// field and the case. The default locale is put back.
void expectTypedDatesStored(const char *fieldName, bool fieldCanShowNone, const FieldOpener &open);

// The locales whose users the ways into a date field are tried with.
inline constexpr const char *WayLocales[] = {"en_AU", "en_US", "de_DE", "fr_FR"};

// Every way into a date field, in each of WayLocales: typed in the locale's short form with a
// two- and a four-digit year and ended by Return, Tab, Shift+Tab or a click elsewhere; typed
// junk; the arrow keys, PageUp and PageDown, the wheel; a day picked in the calendar; and,
// where the field can hold none, "None" (the text emptied) and a date typed over it. Each sets
// the date the way says and sends the field's action once; junk keeps the date, sends nothing
// and is told. The field is put back by the keys to the date it held, in its own locale.
// Failures name the field, the locale and the way. `settle` (if given) waits after each way
// for what the screen does with the date in the background (a page loading again).
void expectEveryWayIn(DateField *field, const std::string &name,
                      const std::function<void()> &settle = {});

} // namespace DateTyping
