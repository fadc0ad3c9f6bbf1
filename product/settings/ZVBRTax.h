#pragma once

#include "ZVBRConfigurationRecord.h"

class Decimal;

// A tax rate that line items carry by ID and documents sum per tax: plain (one rate) or
// consolidated (several plain taxes, each of which may compound on the ones before it).
// Taxes are never deleted, only made inactive; "Exempt" (rate 0) always exists.
// Works on the stored dictionary itself.
class ZVBRTax : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *TaxDataKey = "ZVBRTaxData";
    static constexpr const char *DefaultTaxIDKey = "ZVBRDefaultTaxID";
    static constexpr const char *ExemptTaxName = "Exempt";

    ZVBRTax();
    // Shares the dictionary with the caller (a new empty one for nullptr).
    explicit ZVBRTax(std::shared_ptr<QVariantMap> objectData);
    // A record over its own copy of the dictionary.
    explicit ZVBRTax(const QVariantMap &objectData);

    // The stored tax under the ID (a number or its decimal text): an empty record when
    // none is stored, nullptr for no ID.
    static std::shared_ptr<ZVBRTax> taxWithTaxID(const QVariant &taxID);
    static qint64 nextTaxID();

    // Built afresh from the store at every call, sorted by display order.
    static QList<std::shared_ptr<ZVBRTax>> allTaxes();
    // Makes sure "Exempt" exists and is as it must be, then the active taxes.
    static QList<std::shared_ptr<ZVBRTax>> activeTaxes();
    // Active taxes collected on sales (every document type but supplier orders).
    static QList<std::shared_ptr<ZVBRTax>> activeSalesTaxes();
    // Active taxes paid on purchases (supplier orders).
    static QList<std::shared_ptr<ZVBRTax>> activePurchaseTaxes();
    // The stored default (active or not), else the first active sales tax, else nullptr.
    static std::shared_ptr<ZVBRTax> defaultTax();
    // The tax named "Exempt", created when missing, reset to rate 0, active, plain, paid and
    // collected, in the primary currency, and saved.
    static std::shared_ptr<ZVBRTax> exemptTax();

    std::optional<qint64> taxID() const { return recordID(); }
    QString name() const;
    void setName(const QString &name);
    // The currency of the document subtotals shown for this tax.
    QString currencyCode() const;
    void setCurrencyCode(const QString &code);
    QString registrationCode() const;
    void setRegistrationCode(const QString &code);

    // A fraction (0.1 is 10 %), unrounded. A consolidated tax folds its active components
    // in order: a plain one adds its rate, a compounding one adds rate + accumulated × rate.
    // A plain tax without a stored rate has rate 0.
    Decimal rate() const;
    // Ignored on a consolidated tax.
    void setRate(const Decimal &rate);
    // rate × 100 (7.5 for 0.075).
    Decimal rateAsWholeNumber() const;
    // A copy of this tax that answers `rate` as its rate: how a document that has gone out
    // reads the tax, whatever was done to the tax (or its components) since. For reading
    // only: such a copy is never saved.
    std::shared_ptr<ZVBRTax> withKeptRate(const Decimal &rate) const;
    bool hasKeptRate() const { return m_keptRate != nullptr; }

    bool active() const;
    void setActive(bool active);
    bool compoundTax() const;
    void setCompoundTax(bool compound);
    bool isPaid() const;
    void setIsPaid(bool paid);
    bool isCollected() const;
    void setIsCollected(bool collected);
    bool isConsolidated() const;
    void setIsConsolidated(bool consolidated);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);

    // The component IDs as stored, in order (significant).
    QVariantList consolidatedTaxComponentIDs() const;
    void setConsolidatedTaxComponentIDs(const QVariantList &ids);
    // The active components, in list order.
    QList<std::shared_ptr<ZVBRTax>> consolidatedTaxComponents() const;
    // false (nothing changed) for no tax, a consolidated tax, an unsaved tax or one already
    // in the list; otherwise appends its ID.
    bool addToConsolidatedTaxComponents(const ZVBRTax *tax);
    // false when the tax's ID was not in the list.
    bool removeFromConsolidatedTaxComponents(const ZVBRTax *tax);

    // "Consolidated Tax" or "Tax".
    QString typeDisplayString() const;

    // Writes this tax's ID as the default at once (no saveChanges needed).
    [[nodiscard]] bool setAsDefaultTax() const;
    bool isDefault() const;

    // Gives the tax the next ID when it has none and writes it into the store.
    [[nodiscard]] bool saveChanges();

private:
    Decimal storedRate() const;

    std::shared_ptr<const Decimal> m_keptRate;
};
