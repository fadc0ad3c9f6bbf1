/*
 * Keeps currencies as configuration records keyed by their code, next to a separately stored
 * primary currency code. The supported codes are read once from ICU's common, non-deprecated ISO
 * list. A rate is how many units of a currency one unit of the primary buys, 1 for the primary
 * itself, so a conversion divides by the source rate and multiplies by the target rate. Changing
 * the primary runs the registered change steps and storePrimaryCurrencyCode in one transaction;
 * that function writes the code and every rate together in one defaults step. A code with no
 * stored entry appears inactive, under its ICU display name.
 */
#include "ZVBRCurrency.h"

#include "Clock.h"
#include "Decimal.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ReferenceDate.h"
#include "DLPObjectContext.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRHelper.h"

#include <QLocale>
#include <QSet>
#include <string>
#include <unicode/ucurr.h>
#include <unicode/uenum.h>

namespace {

const QString CurrencyCodeKey = QStringLiteral("currencyCode");
const QString NameKey = QStringLiteral("name");
const QString ActiveKey = QStringLiteral("active");
const QString SellRateKey = QStringLiteral("sellRate");
const QString HistoryKey = QStringLiteral("history");
const QString DateKey = QStringLiteral("date");
const QString AccountStringKey = QStringLiteral("accountString");
const QString BsbStringKey = QStringLiteral("bsbString");
const QString AccountNameKey = QStringLiteral("accountName");
const QString BankNameKey = QStringLiteral("bankName");
const QString BankAddressKey = QStringLiteral("bankAddress");
const QString SwiftCodeKey = QStringLiteral("swiftCode");
const QString IbanKey = QStringLiteral("iban");

// Rule None: a currency's key is its currencyCode field, never an assigned number. The store is
// built on first use and shared by every currency.
const ZVBRConfigurationRecordStore &currencyStore()
{
    static const ZVBRConfigurationRecordStore store(ZVBRCurrency::CurrencyDataKey, "currencyCode",
                                                    ZVBRConfigurationRecordStore::NextIDRule::None);
    return store;
}

struct SupportedCodes
{
    QStringList list;
    QSet<QString> set;
};

const SupportedCodes &supportedCodes()
{
    // Built once, on first use. If ICU cannot open the list, the result stays empty, so no code is
    // supported and currencyWithCode returns null for every code. The sorted list serves
    // supportedCurrencies, and the set answers isSupportedCurrencyCode.
    static const SupportedCodes codes = [] {
        SupportedCodes result;
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration *codes = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
        if (U_FAILURE(status))
            return result;
        while (const char *code = uenum_next(codes, nullptr, &status)) {
            if (U_FAILURE(status))
                break;
            result.list.append(QString::fromLatin1(code));
        }
        uenum_close(codes);
        result.list.sort();
        result.set = QSet<QString>(result.list.cbegin(), result.list.cend());
        return result;
    }();
    return codes;
}

QString localeCurrencyCode()
{
    const QLocale locale;
    // The C locale gives an empty code, so primaryCurrencyCode stores nothing for it.
    if (locale.language() == QLocale::C)
        return QString();
    return locale.currencySymbol(QLocale::CurrencyIsoCode);
}

} // namespace

ZVBRCurrency::ZVBRCurrency(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(currencyStore(), std::move(objectData))
{ }

std::shared_ptr<ZVBRCurrency>
ZVBRCurrency::currencyWithObjectData(std::shared_ptr<QVariantMap> objectData)
{
    // A null dictionary gives null here, whereas the constructor would wrap a new empty one.
    if (!objectData)
        return nullptr;
    return std::make_shared<ZVBRCurrency>(std::move(objectData));
}

std::shared_ptr<ZVBRCurrency> ZVBRCurrency::currencyFromEntry(const QString &currencyCode,
                                                              const QVariantMap &stored,
                                                              const QString &primaryCode)
{
    // An empty stored entry (a code never saved) becomes an inactive record with its ICU display
    // name and an empty history. The code field is then set from the code passed in. The primary
    // is forced active at rate 1. Example: with primary USD and a stored EUR entry at 0.9, EUR
    // reads 0.9, while USD reads rate 1 and active whatever its entry holds.
    QVariantMap data = stored;
    if (data.isEmpty()) {
        data.insert(CurrencyCodeKey, currencyCode);
        data.insert(NameKey, displayNameForCurrencyCode(currencyCode));
        data.insert(HistoryKey, QVariantList());
        data.insert(ActiveKey, false);
    }
    data.insert(CurrencyCodeKey, currencyCode);
    if (currencyCode == primaryCode) {
        data.insert(ActiveKey, true);
        data.insert(SellRateKey, toVariant(Decimal(1)));
    }
    return std::make_shared<ZVBRCurrency>(std::make_shared<QVariantMap>(data));
}

std::shared_ptr<ZVBRCurrency> ZVBRCurrency::currencyWithCode(const QString &currencyCode)
{
    // Unsupported codes give null without reading the store.
    if (!isSupportedCurrencyCode(currencyCode))
        return nullptr;
    return currencyFromEntry(currencyCode, currencyStore().entryForKey(currencyCode),
                             primaryCurrencyCode());
}

QString ZVBRCurrency::primaryCurrencyCode()
{
    // A stored code wins. Otherwise the locale's code is stored only if the primary is still
    // unset, so two users reading first at once both end on whichever code was stored first.
    // Without defaults, or when the write fails, the locale code is returned.
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString key = QString::fromLatin1(PrimaryCurrencyCodeKey);
    if (defaults) {
        const QString stored = defaults->stringForKey(key);
        if (!stored.isEmpty())
            return stored;
    }
    const QString code = localeCurrencyCode();
    if (code.isEmpty() || !defaults)
        return code;
    const QString stored = storePrimaryCurrencyCode(code, true, std::nullopt, nullptr);
    return stored.isEmpty() ? code : stored;
}

std::shared_ptr<ZVBRCurrency> ZVBRCurrency::primaryCurrency()
{
    return currencyWithCode(primaryCurrencyCode());
}

bool ZVBRCurrency::setPrimaryCurrencyCode(const QString &currencyCode)
{
    return setPrimaryCurrencyCode(currencyCode, std::nullopt, nullptr);
}

bool ZVBRCurrency::setPrimaryCurrencyCode(const QString &currencyCode,
                                          const std::optional<Decimal> &rateOfNewPrimary,
                                          QString *reason)
{
    // Unknown codes and given rates of zero or less are rejected before anything is read or
    // written; the rate case also gets a reason.
    if (!isSupportedCurrencyCode(currencyCode))
        return false;
    if (rateOfNewPrimary && rateOfNewPrimary->sign() <= 0) {
        if (reason)
            *reason = QStringLiteral("The rate of %1 must be a number greater than zero.")
                          .arg(currencyCode);
        return false;
    }
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // The former code is read here only to choose the path. The transactional path checks it again
    // inside the write through expectedFormer.
    const QString former = defaults
        ? defaults->stringForKey(QString::fromLatin1(PrimaryCurrencyCodeKey))
        : QString();
    // Without an object context, a primary set for the first time, an unchanged code or no
    // registered steps, nothing is re-expressed. Only the code and the rates are stored, and
    // success means that code is now in force.
    if (!context || former.isEmpty() || former == currencyCode || changeSteps().isEmpty())
        return storePrimaryCurrencyCode(currencyCode, false, rateOfNewPrimary, reason)
            == currencyCode;
    // The new primary's rate against the former one is the rate given, else the one stored in its
    // entry. It may still be nullopt; storePrimaryCurrencyCode then refuses if other rates would
    // be lost.
    const PrimaryCurrencyChange change {
        former, currencyCode,
        rateOfNewPrimary ? rateOfNewPrimary : storedRate(currencyStore().entryForKey(currencyCode))};
    // One action: the records re-expressed and the new code stored commit together, or
    // nothing of the change is kept.
    QString failure;
    bool workDone = false;
    const bool done = context->performAsOneTransaction(
        [&](QString *error) {
            // Steps run in name order, since they are kept in a QMap. The first step that fails
            // ends the work with its error.
            for (auto it = changeSteps().cbegin(); it != changeSteps().cend(); ++it) {
                if (!it.value()(change, error))
                    return false;
            }
            QString refusal;
            // Passing former as expectedFormer makes the write refuse if another user changed the
            // primary after it was read.
            const QString inForce
                = storePrimaryCurrencyCode(currencyCode, false, change.newPerFormer, &refusal,
                                           former);
            if (inForce != currencyCode && error)
                *error = refusal.isEmpty() ? changeRefusedMessage(currencyCode) : refusal;
            // workDone tells a refusal inside the work apart from a commit that the database
            // refused afterwards.
            workDone = inForce == currencyCode;
            return workDone;
        },
        &failure);
    if (!done) {
        HLOG(QStringLiteral("The primary currency was not changed: %1").arg(failure));
        // The database refused the commit: what it says is for the log, not the user.
        if (workDone)
            failure = changeRefusedMessage(currencyCode);
        // Otherwise the reason is a step's error or the store's refusal, as set inside the work.
        if (reason)
            *reason = failure;
    }
    return done;
}

QString ZVBRCurrency::changeRefusedMessage(const QString &newCode)
{
    return QStringLiteral("The change of the primary currency to %1 could not be saved.").arg(newCode);
}

QMap<QString, ZVBRCurrency::PrimaryCurrencyChangeStep> &ZVBRCurrency::changeSteps()
{
    // A function-local static registry keyed by name, so registering again under the same name
    // replaces the earlier step.
    static QMap<QString, PrimaryCurrencyChangeStep> steps;
    return steps;
}

void ZVBRCurrency::setPrimaryCurrencyChangeStep(const QString &name, PrimaryCurrencyChangeStep step)
{
    // An empty step removes the name instead of registering a callable that cannot be run.
    if (step)
        changeSteps().insert(name, std::move(step));
    else
        changeSteps().remove(name);
}

bool ZVBRCurrency::hasRateForRebaseTo(const QString &currencyCode)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString former
        = defaults ? defaults->stringForKey(QString::fromLatin1(PrimaryCurrencyCodeKey)) : QString();
    // No rebase is needed when no primary is stored yet or the code is already the primary.
    if (former.isEmpty() || former == currencyCode)
        return true;
    // Only the stored entry's positive rate counts; its active flag is not consulted.
    const std::optional<Decimal> stored = decimalFromVariant(
        currencyStore().entryForKey(currencyCode).value(SellRateKey));
    return stored && stored->sign() > 0;
}

QStringList ZVBRCurrency::ratesLostWithoutBase(const QVariantMap &currencies,
                                               const QString &formerCode, const QString &newCode)
{
    QStringList lost;
    // Lists, sorted, every supported currency other than the two involved that holds a positive
    // rate: these are the rates a missing base would drop. A record without a code field is
    // identified by its dictionary key.
    for (auto it = currencies.cbegin(); it != currencies.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap data = it.value().toMap();
        const QString code = data.value(CurrencyCodeKey, it.key()).toString();
        if (code == newCode || code == formerCode || !isSupportedCurrencyCode(code))
            continue;
        const std::optional<Decimal> rate = decimalFromVariant(data.value(SellRateKey));
        if (rate && rate->sign() > 0)
            lost.append(code);
    }
    lost.sort();
    return lost;
}

QString ZVBRCurrency::storePrimaryCurrencyCode(const QString &currencyCode, bool onlyWhenUnset,
                                               const std::optional<Decimal> &rateOfNewPrimary,
                                               QString *reason, const QString &expectedFormer)
{
    // Returns the code in force afterwards: currencyCode on success; the former code when a
    // refusal applies or when onlyWhenUnset finds a code already set; empty without defaults or
    // when the write fails.
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return QString();
    const QString codeKey = QString::fromLatin1(PrimaryCurrencyCodeKey);
    const QString dataKey = currencyStore().defaultsKey();
    const QVariant now = toVariant(ReferenceDate::decimalSecondsFromDate(Clock::current().now()));
    QString inForce;
    QString refusal;
    // The code and the rates change together, so nobody ever reads rates against another
    // primary than the stored one, and a rate another user saves meanwhile is rebased too.
    const bool ok
        = defaults->updateObjectsForKeys({codeKey, dataKey}, [&](const QVariantMap &current) {
              // Each refusing branch below returns an empty map and leaves inForce at the former
              // code.
              const QString formerCode = current.value(codeKey).toString();
              refusal.clear();
              // With onlyWhenUnset, a code already stored is kept and reported, so the first store
              // of a primary settles on one code.
              if (onlyWhenUnset && !formerCode.isEmpty()) {
                  inForce = formerCode;
                  return QVariantMap();
              }
              // The records were re-expressed from this one: another user's change meanwhile
              // would leave them in neither.
              if (!expectedFormer.isEmpty() && formerCode != expectedFormer) {
                  refusal = QStringLiteral("Another user changed the primary currency to %1 "
                                           "meanwhile. Look at the currencies again before "
                                           "changing it.")
                                .arg(formerCode);
                  inForce = formerCode;
                  return QVariantMap();
              }
              QVariantMap currencies = current.value(dataKey).toMap();
              // Rates are rebased only when a different primary was already in force. A first
              // primary only has its own record made active at rate 1.
              if (!formerCode.isEmpty() && formerCode != currencyCode) {
                  const std::optional<Decimal> base = rateOfNewPrimary
                      ? rateOfNewPrimary
                      : decimalFromVariant(
                          currencies.value(currencyCode).toMap().value(SellRateKey));
                  // A refusal happens only when the base is missing and some other currency holds
                  // a rate that would be dropped. With no such currency, the rebase goes ahead
                  // without a base.
                  const QStringList lost
                      = base && base->sign() > 0
                          ? QStringList()
                          : ratesLostWithoutBase(currencies, formerCode, currencyCode);
                  if (!lost.isEmpty()) {
                      refusal = QStringLiteral("%1 has no rate against %2, so the rates of %3 "
                                               "could not be re-expressed in it. Enter how many "
                                               "%1 one %2 buys.")
                                    .arg(currencyCode, formerCode,
                                         QLocale().createSeparatedList(lost));
                      inForce = formerCode;
                      return QVariantMap();
                  }
                  // Example: former USD, new EUR with base 0.9, GBP stored at 0.8. GBP becomes 0.8
                  // / 0.9, about 0.8889, and USD, at rate 1, becomes 1 / 0.9, about 1.1111.
                  currencies = rebasedCurrencies(currencies, formerCode, currencyCode, base, now);
              }
              // Rebuilt with itself as primary, so the new primary is stored active at rate 1, and
              // its history gains a rate-1 entry dated now.
              QVariantMap primary
                  = currencyFromEntry(currencyCode, currencies.value(currencyCode).toMap(),
                                      currencyCode)
                        ->objectData();
              appendToHistory(primary, now, Decimal(1));
              currencies.insert(currencyCode, primary);
              inForce = currencyCode;
              return QVariantMap {{codeKey, currencyCode}, {dataKey, currencies}};
          });
    if (!refusal.isEmpty()) {
        HLOG(refusal);
        if (reason)
            *reason = refusal;
    }
    // A failed write returns empty even when the closure had set inForce.
    return ok ? inForce : QString();
}

QVariantMap ZVBRCurrency::rebasedCurrencies(QVariantMap currencies, const QString &formerCode,
                                            const QString &newCode,
                                            const std::optional<Decimal> &base,
                                            const QVariant &historyDate)
{
    // Stored rates are divided unrounded and stored as the quotient, so every conversion,
    // into the new primary or between the other currencies, gives what it gave before.
    const bool hasBase = base && base->sign() > 0;
    // Without a base, every rate is removed below, the former primary's included.
    if (!hasBase)
        HLOG(QStringLiteral("No rate for %1: %2 is left without a rate.").arg(newCode, formerCode));
    // A supported former primary with no stored record gets an empty one, so the loop gives it a
    // real record with its rebased rate.
    if (isSupportedCurrencyCode(formerCode) && !currencies.contains(formerCode))
        currencies.insert(formerCode, QVariantMap());
    for (auto it = currencies.begin(); it != currencies.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue; // not a record
        // The code comes from the record's field, else from the dictionary key. The new primary
        // and unsupported codes are left as they are.
        const QString code = it.value().toMap().value(CurrencyCodeKey, it.key()).toString();
        if (code == newCode || !isSupportedCurrencyCode(code))
            continue;
        QVariantMap data = it.value().toMap();
        std::optional<Decimal> rate;
        if (code == formerCode) {
            // The former primary, rate 1 whatever its record says, stays in use.
            data = currencyFromEntry(code, data, code)->objectData();
            rate = Decimal(1);
        } else {
            rate = decimalFromVariant(data.value(SellRateKey));
            // A currency without a positive rate keeps its record unchanged and gets no history
            // entry.
            if (!rate || rate->sign() <= 0)
                continue; // no rate to re-express
        }
        std::optional<Decimal> rebased;
        // A DecimalError is logged, and the rate is then removed, the same outcome as a missing
        // base.
        try {
            if (hasBase)
                rebased = *rate / *base;
        } catch (const DecimalError &) {
            HLOG(QStringLiteral("error: the rate of %1 cannot be re-expressed in %2")
                     .arg(code, newCode));
        }
        if (rebased)
            data.insert(SellRateKey, toVariant(*rebased));
        else
            data.remove(SellRateKey);
        // The entry logs readRate of the result, which is empty while the stored active flag is
        // off, so an inactive currency logs a dated entry without a rate.
        appendToHistory(data, historyDate, readRate(data));
        it.value() = data;
    }
    return currencies;
}

QStringList ZVBRCurrency::supportedCurrencyCodes()
{
    return supportedCodes().list;
}

bool ZVBRCurrency::isSupportedCurrencyCode(const QString &currencyCode)
{
    return supportedCodes().set.contains(currencyCode);
}

QList<std::shared_ptr<ZVBRCurrency>> ZVBRCurrency::supportedCurrencies()
{
    const QVariantMap stored = currencyStore().storedDictionary();
    const QString primaryCode = primaryCurrencyCode();
    QList<std::shared_ptr<ZVBRCurrency>> result;
    // Every supported code, in sorted order: stored data where it exists, otherwise a record made
    // inactive.
    for (const QString &code : supportedCodes().list)
        result.append(currencyFromEntry(code, stored.value(code).toMap(), primaryCode));
    return result;
}

QList<std::shared_ptr<ZVBRCurrency>> ZVBRCurrency::activeCurrencies()
{
    const QString primaryCode = primaryCurrencyCode();
    const QVariantMap stored = currencyStore().storedDictionary();
    QList<std::shared_ptr<ZVBRCurrency>> result;
    // Only stored entries are considered, so a primary that was never saved is not listed, even
    // though its active() reports true.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        const QString code = entry.value(CurrencyCodeKey, it.key()).toString();
        if (!isSupportedCurrencyCode(code))
            continue;
        // The stored flag decides, as for the primary once its record is saved.
        if (!boolFromValue(entry.value(ActiveKey), false))
            continue;
        result.append(currencyFromEntry(code, entry, primaryCode));
    }
    // Sorted by the code field, which can differ from the dictionary key that the loop ran in.
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a->currencyCode() < b->currencyCode();
    });
    return result;
}

std::optional<Decimal> ZVBRCurrency::rateForCurrencyCode(const QString &currencyCode)
{
    const auto currency = currencyWithCode(currencyCode);
    // nullopt for an unsupported code, or for a currency without a positive stored rate. The
    // primary gives 1.
    return currency ? currency->rate() : std::nullopt;
}

std::optional<Decimal> ZVBRCurrency::convertedAmount(const Decimal &amount, const QString &fromCode,
                                                     const QString &toCode,
                                                     const std::optional<Decimal> &fromRate)
{
    // Equal codes return the amount untouched, even without rates. Example: EUR at 0.9 and GBP at
    // 0.8 turn 90 EUR into 90 / 0.9 * 0.8 = 80 GBP. A positive fromRate replaces the source's
    // current rate, and equal rates skip the arithmetic.
    if (fromCode == toCode)
        return amount;
    const std::optional<Decimal> from
        = fromRate && fromRate->sign() > 0 ? fromRate : rateForCurrencyCode(fromCode);
    if (!from)
        return std::nullopt;
    const std::optional<Decimal> to = rateForCurrencyCode(toCode);
    if (!to)
        return std::nullopt;
    return *to == *from ? amount : amount / *from * *to;
}

std::optional<Decimal> ZVBRCurrency::convertedAmount(const Decimal &amount, const QString &fromCode,
                                                     const QString &toCode)
{
    return convertedAmount(amount, fromCode, toCode, std::nullopt);
}

QString ZVBRCurrency::accountStringForCurrencyCode(const QString &currencyCode)
{
    const auto currency = currencyWithCode(currencyCode);
    return currency ? currency->accountString() : QString();
}

QString ZVBRCurrency::displayNameForCurrencyCode(const QString &currencyCode, const QLocale *locale)
{
    // Only three-letter codes are looked up. The C locale is asked as "en". When ICU fails, the
    // code itself serves as the name, and the returned length bounds the text.
    if (currencyCode.size() != 3)
        return QString();
    const QLocale chosen = locale ? *locale : QLocale();
    const std::string localeName
        = chosen.language() == QLocale::C ? std::string("en") : chosen.name().toStdString();
    const std::u16string code = currencyCode.toStdU16String();
    UBool isChoiceFormat = false;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UChar *name = ucurr_getName(code.c_str(), localeName.c_str(), UCURR_LONG_NAME,
                                      &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name)
        return currencyCode;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}

QString ZVBRCurrency::currencyCode() const
{
    return stringValue(CurrencyCodeKey);
}

QString ZVBRCurrency::name() const
{
    return stringValue(NameKey);
}

bool ZVBRCurrency::isPrimaryCurrency() const
{
    const QString code = currencyCode();
    // An empty code is never primary, even when no primary code can be determined.
    return !code.isEmpty() && code == primaryCurrencyCode();
}

bool ZVBRCurrency::active() const
{
    // The primary counts as active whatever its stored flag says.
    return isPrimaryCurrency() || boolValue(ActiveKey, false);
}

void ZVBRCurrency::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

std::optional<Decimal> ZVBRCurrency::rate() const
{
    if (isPrimaryCurrency())
        return Decimal(1);
    // Made inactive (the panel's Remove) the currency keeps its last rate: the amounts
    // already kept in it go on converting at that rate, never as the primary currency.
    return storedRate(objectData());
}

bool ZVBRCurrency::isOfferedForNewAmounts() const
{
    // The primary always qualifies, at rate 1. Any other currency must be active and hold a
    // positive stored rate.
    return active() && rate().has_value();
}

QList<std::shared_ptr<ZVBRCurrency>> ZVBRCurrency::offeredCurrencies()
{
    QList<std::shared_ptr<ZVBRCurrency>> offered;
    // Filtered from activeCurrencies, so the result keeps their code order and also leaves out a
    // primary that was never stored.
    for (const auto &currency : activeCurrencies()) {
        if (currency->isOfferedForNewAmounts())
            offered.append(currency);
    }
    return offered;
}

QString ZVBRCurrency::refusalForAmountsInCurrencyCode(const QString &currencyCode)
{
    // The primary currency always converts, at 1; so does the one currency of a database
    // whose locale gives no primary currency.
    if (currencyCode == primaryCurrencyCode())
        return QString();
    if (!isSupportedCurrencyCode(currencyCode))
        return QStringLiteral("\"%1\" is not a currency this database can use.").arg(currencyCode);
    // Any supported currency with a positive stored rate accepts amounts, active or not, just as
    // rate() keeps an inactive currency's last rate.
    if (rateForCurrencyCode(currencyCode))
        return QString();
    return QStringLiteral("%1 has no exchange rate, so an amount in it could not be converted. "
                          "Enter its rate in the Currencies preferences first.")
        .arg(currencyCode);
}

std::optional<Decimal> ZVBRCurrency::storedRate(const QVariantMap &data)
{
    // Read as stored: a rate rounded here would turn a small one (a strong primary currency's
    // rates are) into none or into another rate, and every amount converted at it with it.
    const std::optional<Decimal> stored = decimalFromVariant(data.value(SellRateKey));
    // Zero or negative stored rates count as no rate.
    if (!stored || stored->sign() <= 0)
        return std::nullopt;
    return stored;
}

std::optional<Decimal> ZVBRCurrency::readRate(const QVariantMap &data)
{
    // Unlike storedRate, this gives nullopt while the stored active flag is off; it supplies the
    // rate for the history entries written during a rebase.
    if (!boolFromValue(data.value(ActiveKey), false))
        return std::nullopt;
    return storedRate(data);
}

bool ZVBRCurrency::setRate(const std::optional<Decimal> &rate)
{
    // nullopt clears the rate and succeeds. A rate of zero or less is rejected and leaves the
    // dictionary unchanged.
    if (!rate) {
        setValueForKey(QVariant(), SellRateKey);
        return true;
    }
    if (rate->sign() <= 0)
        return false;
    setValueForKey(toVariant(*rate), SellRateKey);
    return true;
}

QVariantList ZVBRCurrency::history() const
{
    return valueForKey(HistoryKey).toList();
}

QDateTime ZVBRCurrency::lastUpdateDate() const
{
    const QVariantList entries = history();
    // No history gives an invalid date. A stored QDateTime is taken as UTC, and any other stored
    // form goes through ReferenceDate.
    if (entries.isEmpty())
        return QDateTime();
    const QVariant date = entries.last().toMap().value(DateKey);
    if (date.typeId() == QMetaType::QDateTime)
        return date.toDateTime().toUTC();
    return ReferenceDate::dateFromValue(date);
}

void ZVBRCurrency::addToHistory()
{
    // The history logs the rate in use for new amounts: none while inactive.
    appendToHistory(*sharedData(),
                    toVariant(ReferenceDate::decimalSecondsFromDate(Clock::current().now())),
                    isOfferedForNewAmounts() ? rate() : std::nullopt);
}

void ZVBRCurrency::appendToHistory(QVariantMap &data, const QVariant &date,
                                   const std::optional<Decimal> &rate)
{
    // The rate key is left out when there is no rate, so such an entry holds only its date.
    QVariantMap entry {{DateKey, date}};
    if (rate)
        entry.insert(SellRateKey, toVariant(*rate));
    QVariantList entries = data.value(HistoryKey).toList();
    entries.append(entry);
    data.insert(HistoryKey, entries);
}

QString ZVBRCurrency::accountString() const
{
    return stringValue(AccountStringKey);
}
void ZVBRCurrency::setAccountString(const QString &text)
{
    setStringValue(AccountStringKey, text);
}
QString ZVBRCurrency::bsbString() const
{
    return stringValue(BsbStringKey);
}
void ZVBRCurrency::setBsbString(const QString &text)
{
    setStringValue(BsbStringKey, text);
}
QString ZVBRCurrency::accountName() const
{
    return stringValue(AccountNameKey);
}
void ZVBRCurrency::setAccountName(const QString &text)
{
    setStringValue(AccountNameKey, text);
}
QString ZVBRCurrency::bankName() const
{
    return stringValue(BankNameKey);
}
void ZVBRCurrency::setBankName(const QString &text)
{
    setStringValue(BankNameKey, text);
}
QString ZVBRCurrency::bankAddress() const
{
    return stringValue(BankAddressKey);
}
void ZVBRCurrency::setBankAddress(const QString &text)
{
    setStringValue(BankAddressKey, text);
}
QString ZVBRCurrency::swiftCode() const
{
    return stringValue(SwiftCodeKey);
}
void ZVBRCurrency::setSwiftCode(const QString &text)
{
    setStringValue(SwiftCodeKey, text);
}
QString ZVBRCurrency::iban() const
{
    return stringValue(IbanKey);
}
void ZVBRCurrency::setIban(const QString &text)
{
    setStringValue(IbanKey, text);
}

bool ZVBRCurrency::saveRate(const Decimal &rate)
{
    // A rate of zero or less is refused before anything is written.
    if (rate.sign() <= 0)
        return false;
    const QVariant now = toVariant(ReferenceDate::decimalSecondsFromDate(Clock::current().now()));
    const QString code = currencyCode();
    const bool primary = isPrimaryCurrency();
    // The rate goes onto the entry as stored now, so fields another user saved stay; whether a
    // rate is logged in the history also follows the stored active flag. A currency with no code
    // has no key, so it fails as a record that cannot be saved.
    return updateStoredRecord([&](QVariantMap &entry) {
        entry.insert(SellRateKey, toVariant(rate));
        // The history logs the rate in use for new amounts: none while the currency is not
        // active as stored.
        const bool active = primary || boolFromValue(entry.value(ActiveKey), false);
        appendToHistory(entry, now, active ? std::optional<Decimal>(rate) : std::nullopt);
        entry.insert(CurrencyCodeKey, code);
    });
}

bool ZVBRCurrency::saveChanges()
{
    // addToHistory appends to the dictionary this record shares, so the history read here is what
    // a failed save puts back.
    const QVariant history = valueForKey(HistoryKey);
    addToHistory();
    if (saveRecord())
        return true;
    // Nothing was stored: a later save adds its own entry.
    setValueForKey(history, HistoryKey);
    return false;
}
