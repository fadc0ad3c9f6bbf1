#pragma once

#include "ZVBRConfigurationRecord.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

#include "Decimal.h"

// A currency the database has used, keyed by its ISO 4217 code: its sell rate against the
// primary currency (units of this currency that one unit of the primary currency buys), a
// history of saved rates and the bank details for documents in that currency. An amount A
// in this currency is A ÷ rate in the primary currency. Works on the stored dictionary.
class ZVBRCurrency : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *CurrencyDataKey = "ZVBRCurrencyData";
    static constexpr const char *PrimaryCurrencyCodeKey = "ZVBRPrimaryCurrencyCode";

    // Shares the dictionary with the caller. Use currencyWithCode to make a record.
    explicit ZVBRCurrency(std::shared_ptr<QVariantMap> objectData);

    // nullptr unless the code is a supported ISO code; the stored record, else a new unsaved
    // one (inactive, named in the current locale). The primary currency is active with
    // rate 1 in memory whatever its stored record says.
    static std::shared_ptr<ZVBRCurrency> currencyWithCode(const QString &currencyCode);
    // nullptr for no dictionary.
    static std::shared_ptr<ZVBRCurrency>
    currencyWithObjectData(std::shared_ptr<QVariantMap> objectData);

    // The stored primary code; on first use, the current locale's currency, which is then
    // stored and its record saved. Empty when there is none (the locale has no currency).
    static QString primaryCurrencyCode();
    static std::shared_ptr<ZVBRCurrency> primaryCurrency();
    // Stores the code and saves its record (active, rate 1). Every stored rate is re-expressed
    // against the new primary (divided by its former rate, the former primary getting
    // 1 ÷ that rate) in the same step of the database. The new primary's former rate is
    // `rateOfNewPrimary` when given (how many of it one unit of the former primary buys),
    // else its stored rate. Without one the other rates cannot be re-expressed: while another
    // currency has a rate of its own nothing changes (false, with the reason), since losing
    // them would leave every amount kept in them unconvertible. Each changed record gains a
    // history entry. Ignores an empty or unsupported code (false).
    static bool setPrimaryCurrencyCode(const QString &currencyCode);
    static bool setPrimaryCurrencyCode(const QString &currencyCode,
                                       const std::optional<Decimal> &rateOfNewPrimary,
                                       QString *reason);
    // Whether making the code primary re-expresses every rate without being given one: it is
    // the primary already, there is no primary yet, or it has a rate of its own.
    static bool hasRateForRebaseTo(const QString &currencyCode);

    // Records that keep figures in the primary currency (a line's host figures and the rates
    // it was priced at), or read an amount without a currency as the primary one, re-express
    // them when it changes, so that no figure is read in another currency than the one it
    // was kept in. Each area that keeps such records sets a step, run in the change's own
    // transaction before the new code is stored: one that fails (with its reason) stores
    // nothing of the change.
    struct PrimaryCurrencyChange {
        QString formerCode;
        QString newCode;
        // How many of the new primary one unit of the former buys; none when not known.
        std::optional<Decimal> newPerFormer;
    };
    using PrimaryCurrencyChangeStep
        = std::function<bool(const PrimaryCurrencyChange &change, QString *reason)>;
    static void setPrimaryCurrencyChangeStep(const QString &name, PrimaryCurrencyChangeStep step);
    // What the user is told when the database refuses a change of the primary currency.
    static QString changeRefusedMessage(const QString &newCode);

    // The common, current ISO 4217 codes, alphabetical.
    static QStringList supportedCurrencyCodes();
    static bool isSupportedCurrencyCode(const QString &currencyCode);
    // One record per supported code: the stored one, else a fresh unsaved one.
    static QList<std::shared_ptr<ZVBRCurrency>> supportedCurrencies();
    // Stored records flagged active (primary included once saved), sorted by code.
    static QList<std::shared_ptr<ZVBRCurrency>> activeCurrencies();
    // rate() of the code's record: its last rate also when inactive; nothing for an
    // unsupported code or a currency that has no rate.
    static std::optional<Decimal> rateForCurrencyCode(const QString &currencyCode);
    // The one way an amount changes currency: `amount` in `fromCode` (converting at `fromRate`
    // when given, the rate the record itself kept, else at the currency's) expressed in
    // `toCode`, unrounded. A currency made inactive or removed converts at its last rate.
    // Nothing when either side has no rate: the amount is then shown in its own currency or
    // refused, never read as another currency's.
    [[nodiscard]] static std::optional<Decimal>
    convertedAmount(const Decimal &amount, const QString &fromCode, const QString &toCode,
                    const std::optional<Decimal> &fromRate);
    [[nodiscard]] static std::optional<Decimal>
    convertedAmount(const Decimal &amount, const QString &fromCode, const QString &toCode);
    static QString accountStringForCurrencyCode(const QString &currencyCode);
    // The display name of a code in the locale (QLocale() when none is given).
    static QString displayNameForCurrencyCode(const QString &currencyCode,
                                              const QLocale *locale = nullptr);

    QString currencyCode() const;
    QString name() const;
    bool isPrimaryCurrency() const;

    bool active() const;
    void setActive(bool active);

    // The rate amounts in this currency convert at: 1 for the primary currency; otherwise the
    // stored rate exactly as stored (never rounded: only its display is), also once the
    // currency is made inactive (records keep converting at its last rate); nothing without a
    // usable stored rate. A stored rate of zero or below reads as no rate, so it cannot reach
    // a division.
    std::optional<Decimal> rate() const;
    // Whether a new amount may be entered in this currency: it is active and has a rate.
    bool isOfferedForNewAmounts() const;
    // The active currencies that have a rate, sorted by code: what a pop-up for a new amount
    // offers.
    static QList<std::shared_ptr<ZVBRCurrency>> offeredCurrencies();
    // Why an amount cannot be kept in the currency (an unsupported code, or one that has no
    // rate to convert it); empty when it can.
    static QString refusalForAmountsInCurrencyCode(const QString &currencyCode);
    // Stores the rate unrounded; nullopt removes it. A rate of zero or below is refused
    // (false, nothing stored).
    bool setRate(const std::optional<Decimal> &rate);

    // The date of the last history entry; invalid when there is none.
    QDateTime lastUpdateDate() const;
    QVariantList history() const;
    // Appends {"date": now, "sellRate": rate} ("sellRate" left out when there is no rate).
    void addToHistory();

    QString accountString() const;
    void setAccountString(const QString &text);
    QString bsbString() const;
    void setBsbString(const QString &text);
    QString accountName() const;
    void setAccountName(const QString &text);
    QString bankName() const;
    void setBankName(const QString &text);
    QString bankAddress() const;
    void setBankAddress(const QString &text);
    QString swiftCode() const;
    void setSwiftCode(const QString &text);
    QString iban() const;
    void setIban(const QString &text);

    // Adds a history entry, then writes the record under its code.
    [[nodiscard]] bool saveChanges();
    // Stores a rate typed for the currency: the rate and its history entry written over the
    // record as stored now, so that what another user changed of it meanwhile (removed it,
    // renamed it) stays. false for no rate above zero, or when the database refused.
    [[nodiscard]] bool saveRate(const Decimal &rate);

private:
    // Stores the code and rebases the rates; with `onlyWhenUnset` a code another user stored
    // meanwhile is kept. The primary code in force afterwards (empty on failure).
    static QString storePrimaryCurrencyCode(const QString &currencyCode, bool onlyWhenUnset,
                                            const std::optional<Decimal> &rateOfNewPrimary,
                                            QString *reason,
                                            const QString &expectedFormer = QString());
    static QMap<QString, PrimaryCurrencyChangeStep> &changeSteps();
    // The codes, other than these two, whose stored rates a rebase without a rate for the new
    // primary would lose.
    static QStringList ratesLostWithoutBase(const QVariantMap &currencies, const QString &formerCode,
                                            const QString &newCode);
    // The stored currencies with every rate re-expressed against the new primary.
    static QVariantMap rebasedCurrencies(QVariantMap currencies, const QString &formerCode,
                                         const QString &newCode,
                                         const std::optional<Decimal> &base,
                                         const QVariant &historyDate);
    // The stored rate, unrounded; nothing without a positive one.
    static std::optional<Decimal> storedRate(const QVariantMap &data);
    // The rate a non-primary record offers: nothing when inactive or without a positive rate.
    static std::optional<Decimal> readRate(const QVariantMap &data);
    // {"date": date, "sellRate": rate} ("sellRate" left out without a rate) at the end of
    // the record's history.
    static void appendToHistory(QVariantMap &data, const QVariant &date,
                                const std::optional<Decimal> &rate);
    static std::shared_ptr<ZVBRCurrency> currencyFromEntry(const QString &currencyCode,
                                                           const QVariantMap &stored,
                                                           const QString &primaryCode);
};
