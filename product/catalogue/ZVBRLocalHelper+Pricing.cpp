// Buy-price breakpoints taken over from the host's custom forms, kept with the products they
// price.
#include "ZVBRLocalHelper.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCustomRecordSet.h"
#include "Logging.h"
#include "ZVBRProductService.h"

#include <QHash>
#include <QRegularExpression>

namespace {

QString nameOf(const DLPObjectPtr &record)
{
    return record->valueForKey(QStringLiteral("name")).toString();
}

// The leading whole number of a field name ("10", "25 units"); 0 when it has none.
qint64 leadingInteger(const QString &text)
{
    // Anchored at the start, so "25 units" gives 25 but "Qty 10" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    // toLongLong also returns 0 for digits out of qint64 range, so such a name counts as "no
    // number".
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

// Each matched product's buy pricing is replaced outright by the form's rows, even when every row
// is skipped.
void ZVBRLocalHelper::importBreakpointBuyPricingFromCustomRecordSets()
{
    DLPObjectContext *context = objectContext();
    // Without an object context there is nothing to query, so the import does nothing.
    if (!context)
        return;
    const auto sets = context->objects<GWCustomRecordSet>(
        QStringLiteral("CustomRecordSet"), QStringLiteral("customRecordSetDefinition.name == $formName"),
        {{QStringLiteral("formName"), QString::fromLatin1(SupplierBreakpointFormName)}});
    // The latest form per product code (the first of equal dates).
    QHash<QString, std::shared_ptr<GWCustomRecordSet>> latest;
    for (const auto &set : sets) {
        const QString code = set->valueForFieldNamed(QStringLiteral("Product Code")).toString();
        if (code.isEmpty())
            continue;
        auto current = latest.constFind(code);
        // The strict comparison keeps the set seen first when two share a creation date.
        if (current == latest.constEnd() || (*current)->createDate() < set->createDate())
            latest.insert(code, set);
    }
    for (const auto &product : ZVBRProductService::allProductServices(context)) {
        const QString code = product->idCode();
        // Products without a code, or whose code no form names, keep their existing pricing.
        if (code.isEmpty() || !latest.contains(code))
            continue;
        const auto &set = latest.value(code);
        QVariantList rows;
        for (const DLPObjectPtr &record : set->customRecords()) {
            const DLPObjectPtr definition = record->toOneObject(QStringLiteral("customRecordDefinition"));
            // A record without a definition, or whose definition name has no leading number, gets
            // quantity 0 and is dropped below.
            const qint64 quantity = definition ? leadingInteger(nameOf(definition)) : 0;
            const QString value = record->valueForKey(QStringLiteral("value")).toString().trimmed();
            // Rows with a zero or negative quantity or a blank value are skipped without a log
            // entry.
            if (quantity <= 0 || value.isEmpty())
                continue;
            // A value that is no number would price the product at nonsense: left out.
            const auto price = Decimal::fromString(value);
            if (!price) {
                HLOG(QStringLiteral("error: \"%1\" is not a buy price (product %2, quantity %3)")
                         .arg(value, code)
                         .arg(quantity));
                continue;
            }
            rows.append(QVariantMap{{QStringLiteral("quantity"), quantity},
                                    {QStringLiteral("buyPrice"), QVariant::fromValue(*price)}});
        }
        // The three writes together turn on bought status and breakpoint buy pricing with the new
        // table.
        product->setIsBought(true);
        product->setUseBreakpointBuyPricing(true);
        product->setBuyPricingData(rows);
    }
}
