/*
 * Fills a demo database's settings once. recordIfDemoDatabase first checks that the open context
 * holds demo data. claim then sets a recorded flag inside the preference dictionary, and only the
 * caller that turned the flag on goes further. The record helpers run in a fixed order, and each
 * leaves alone what the store already holds of its kind. Every refused save goes through keep to
 * the notice gathered by the ZVBRRefusalTelling object, which lives for the whole run.
 */
#include "ZVBRDemoSettings.h"
#include "ZVBRRefusedSave.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DemoData.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRTax.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRWarehouse.h"

#include <QTextDocumentFragment>

namespace {

// The demo business's own currency. DemoRates are quoted against it, so recordCurrencies adds them
// only while it is the primary currency.
const char *const BusinessCurrency = "AUD";

// The document type codes of quotes and invoices, as the local helper reads its periods by.
constexpr int QuoteType = 1;
constexpr int InvoiceType = 2;

// Units of each currency one Australian dollar buys.
const struct
{
    const char *code;
    // Decimal text parsed by number(). Since one AUD buys 0.66 USD, an amount of 100 AUD is 66
    // USD.
    const char *rate;
} DemoRates[] = {{"NZD", "1.09"}, {"USD", "0.66"}, {"EUR", "0.61"}, {"GBP", "0.52"}};

// Dereferences the parsed optional without a check, so each text passed in must parse as a
// Decimal.
Decimal number(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// Sets the flag unless it was set; true when this call set it.
bool claim(MCUserDefaults &defaults)
{
    // Captured by reference, so the verdict the closure reaches is still readable after
    // updateObjectForKey returns.
    bool claimed = false;
    const QString flag = QString::fromLatin1(ZVBRDemoSettings::RecordedKey);
    // The closure receives the current preference dictionary and returns the whole map to store.
    // Every other preference key is carried over unchanged beside the flag.
    const bool stored = defaults.updateObjectForKey(
        QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey), [&](const QVariant &current) {
            QVariantMap data = current.toMap();
            // A missing flag reads false, so the first caller claims. A later caller finds true
            // and leaves claimed false, although the insert below writes the same value again.
            claimed = !data.value(flag).toBool();
            data.insert(flag, true);
            return QVariant(data);
        });
    if (!stored)
        HLOG(QStringLiteral("error: %1").arg(defaults.lastError()));
    // Claiming needs both the claim and a successful store. If the flag could not be stored,
    // nothing is recorded, because no flag would stop the same recording from running again.
    return stored && claimed;
}

// A setting the store refused is told (once for the whole start, see recordIfDemoDatabase).
void keep(bool stored, const QString &what)
{
    // A successful save says nothing. Only a refusal produces a notice, naming the kind of setting
    // in the message.
    if (!stored)
        zvbrTellRefusedSave(QStringLiteral("The demo's %1 could not be saved.").arg(what));
}

void recordCurrencies(MCUserDefaults &defaults)
{
    // Only an unset primary currency is filled in. If the user has already chosen another
    // currency, it stays, and the check below then skips the rates.
    if (defaults.stringForKey(QString::fromLatin1(ZVBRCurrency::PrimaryCurrencyCodeKey)).isEmpty())
        keep(ZVBRCurrency::setPrimaryCurrencyCode(QString::fromLatin1(BusinessCurrency)),
             QStringLiteral("currency"));
    // The rates are against the business's currency: of no use under another primary.
    if (ZVBRCurrency::primaryCurrencyCode() != QLatin1String(BusinessCurrency))
        return;
    // Read once, before the loop. A code that already has stored data keeps its own rate; only
    // codes missing from this map get a demo rate.
    const QVariantMap stored = defaults.dictionaryForKey(QString::fromLatin1(ZVBRCurrency::CurrencyDataKey));
    for (const auto &[code, rate] : DemoRates) {
        if (stored.contains(QString::fromLatin1(code)))
            continue;
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        // A code with no currency object is skipped silently and is not told as a refusal.
        if (!currency)
            continue;
        currency->setActive(true);
        currency->setRate(number(rate));
        keep(currency->saveChanges(), QStringLiteral("currencies"));
    }
}

void recordTax(MCUserDefaults &defaults)
{
    // Fetched before the checks so that GST can be ordered directly after the exempt tax.
    const auto exempt = ZVBRTax::exemptTax();
    // A default tax already chosen means taxes are set up, so nothing is added.
    if (defaults.objectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)).isValid())
        return;
    // Any tax other than the exempt one means the user has made taxes of their own. GST is added
    // only when the exempt tax is all there is, or when there are no taxes at all.
    for (const auto &tax : ZVBRTax::allTaxes()) {
        if (tax->name() != QLatin1String(ZVBRTax::ExemptTaxName))
            return;
    }
    ZVBRTax gst;
    gst.setName(QStringLiteral("GST"));
    gst.setRate(number("0.1"));
    // Uses the primary currency as it stands now, which is why recordIfDemoDatabase runs
    // recordCurrencies first.
    gst.setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
    gst.setIsCollected(true);
    gst.setIsPaid(true);
    gst.setActive(true);
    // Example: with the exempt tax at display order 0, GST gets order 1. Without an exempt tax it
    // also gets 1.
    gst.setDisplayOrder(exempt ? exempt->displayOrder() + 1 : 1);
    // GST becomes the default only after its own save succeeds. A failure of that first save is
    // not passed to keep.
    if (gst.saveChanges())
        keep(gst.setAsDefaultTax(), QStringLiteral("default tax"));
}

void recordBankAccount()
{
    // Any existing account, active or not, stops the demo account from being added.
    if (!ZVBRBankAccount::allBankAccounts().isEmpty())
        return;
    ZVBRBankAccount account;
    account.setName(QStringLiteral("Business account"));
    account.setBankName(QStringLiteral("Harbour Bank"));
    account.setAccountName(DemoData::businessName());
    account.setBsbString(QStringLiteral("067-000"));
    account.setAccountString(QStringLiteral("1234 5678"));
    account.setActive(true);
    keep(account.saveChanges(), QStringLiteral("bank account"));
}

void recordPaymentMethods()
{
    if (!ZVBRPaymentMethod::allPaymentMethods().isEmpty())
        return;
    // The methods are numbered 0, 1 and 2 in the order listed, so bank transfer shows first.
    qint64 order = 0;
    for (const char *name : {"Bank transfer", "Credit card", "Cash"}) {
        ZVBRPaymentMethod method;
        method.setName(QString::fromLatin1(name));
        method.setDisplayOrder(order++);
        method.setActive(true);
        keep(method.saveChanges(), QStringLiteral("payment methods"));
    }
}

void recordTermsAndConditions()
{
    if (!ZVBRTermsAndConditions::allTermsAndConditions().isEmpty())
        return;
    ZVBRTermsAndConditions terms;
    terms.setName(QStringLiteral("Standard terms"));
    // The periods the business's quotes and invoices are made with, so that a quote's terms
    // never contradict the date it is valid to.
    const int quoteDays = ZVBRLocalHelper::defaultValidToDaysForDocumentType(QuoteType);
    // Example: with 30 days for quotes and 14 for invoices, the text reads "valid for 30 days" and
    // "due within 14 days".
    const int invoiceDays = ZVBRLocalHelper::defaultValidToDaysForDocumentType(InvoiceType);
    // Built from plain text, so every character of the business name is taken literally and never
    // read as markup.
    terms.setTermsAndConditionsString(QTextDocumentFragment::fromPlainText(
        QStringLiteral("Quotes are valid for %1 days. Invoices are due within %2 days. Goods remain the "
                       "property of %3 until paid in full. Made-to-measure joinery cannot be returned.")
            .arg(quoteDays)
            .arg(invoiceDays)
            .arg(DemoData::businessName())));
    terms.setActive(true);
    keep(terms.saveChanges(), QStringLiteral("terms and conditions"));
}

// Only into an empty store: the first listing would otherwise have made the default one.
void recordWarehouses(MCUserDefaults &defaults)
{
    if (!defaults.dictionaryForKey(QString::fromLatin1(ZVBRWarehouse::WarehouseDataKey)).isEmpty())
        return;
    const struct
    {
        const char *name, *code, *street, *city, *postcode;
    } places[] = {{"Salamanca workshop", "HOB", "48 Salamanca Place", "Hobart", "7000"},
                  {"Launceston store", "LST", "5 Cimitiere Street", "Launceston", "7250"}};
    // The workshop gets order 0 and the store order 1, so the workshop is listed first.
    qint64 order = 0;
    for (const auto &place : places) {
        ZVBRWarehouse warehouse;
        warehouse.setName(QString::fromLatin1(place.name));
        warehouse.setWarehouseCode(QString::fromLatin1(place.code));
        warehouse.setStreet1(QString::fromLatin1(place.street));
        warehouse.setCity(QString::fromLatin1(place.city));
        warehouse.setState(QStringLiteral("TAS"));
        warehouse.setPostcode(QString::fromLatin1(place.postcode));
        warehouse.setCountry(QStringLiteral("Australia"));
        warehouse.setDisplayOrder(order++);
        warehouse.setActive(true);
        keep(warehouse.saveChanges(), QStringLiteral("warehouses"));
    }
}

} // namespace

bool ZVBRDemoSettings::recordIfDemoDatabase()
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    // No context means nobody is signed in. Either that case or a non-demo database returns false
    // before the defaults are touched.
    if (!context || !DemoData::isDemoDatabase(*context))
        return false;
    MCUserDefaults &defaults = context->userDefaults();
    // The claim comes before any recording, so a second start, or a second user starting at the
    // same moment, stops here.
    if (!claim(defaults))
        return false;
    // Built after the claim and before the first step, so every keep call in the steps below
    // happens while it exists.
    const ZVBRRefusalTelling oneTelling;
    // Currencies come before the tax because GST copies the primary currency code, which this step
    // may have just set.
    recordCurrencies(defaults);
    recordTax(defaults);
    recordBankAccount();
    recordTermsAndConditions();
    recordPaymentMethods();
    recordWarehouses(defaults);
    HLOG(QStringLiteral("recorded the demo settings"));
    // Returns true even if some saves were refused. The flag stays set, so those saves are not
    // tried again.
    return true;
}
