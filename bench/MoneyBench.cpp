// Amounts in lists: formatting with one formatter and with one fetched per amount (which
// reads the primary currency each time), exact parsing, and listing a realistic tax table
// (200 taxes, the "Exempt" check included) from an SQLite database in memory.

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPlugin.h"
#include "ZVBRTax.h"

#include <QCoreApplication>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// A concrete plug-in whose only override shown supplies the foreign app name "ZVBR".
class BenchPlugin : public ZVBRPlugin
{
public:
    QString connectorMapForeignAppName() const override { return QStringLiteral("ZVBR"); }
};

// A signed-in in-memory database with the primary currency stored.
struct MoneyWorld
{
    // The application object must exist before the database opens. The plug-in is attached to the
    // context, and the primary currency is looked up once during setup, outside any timed loop.
    MoneyWorld()
    {
        static int argc = 1;
        static char name[] = "vendamo_bench";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // A fixed locale, so the formatted text does not depend on the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        context = DLPObjectContext::open(QStringLiteral("sqlite::memory:"));
        plugin = std::make_unique<BenchPlugin>();
        plugin->setObjectContext(context.get());
        ZVBRCurrency::primaryCurrencyCode();
    }
    // Detaches the plug-in first. plugin, declared after context, is destroyed before it.
    ~MoneyWorld() { plugin->setObjectContext(nullptr); }

    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<BenchPlugin> plugin;
};

std::vector<Decimal> amounts(int count)
{
    std::vector<Decimal> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.push_back(Decimal::fromParts((__int128(i) * 7919 + 12345) % 100000000, -3));
    return result;
}

void BM_FormatAmountsWithOneFormatter(benchmark::State &state)
{
    MoneyWorld world;
    const auto values = amounts(1000);
    // Fetched once, outside the loop; the next benchmark fetches a formatter per amount for
    // comparison.
    const ZVBRNumberFormatter formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    for (auto _ : state) {
        for (const Decimal &value : values)
            benchmark::DoNotOptimize(formatter.stringFromNumber(value));
    }
    // Each iteration formats all 1,000 amounts, so items are counted per amount.
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_FormatAmountsWithOneFormatter);

void BM_FormatAmountsFetchingTheFormatterEachTime(benchmark::State &state)
{
    MoneyWorld world;
    const auto values = amounts(1000);
    for (auto _ : state) {
        for (const Decimal &value : values)
            benchmark::DoNotOptimize(
                ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(value));
    }
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_FormatAmountsFetchingTheFormatterEachTime);

void BM_ParseAmounts(benchmark::State &state)
{
    MoneyWorld world;
    const ZVBRNumberFormatter formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    QStringList texts;
    // The texts come from the same formatter, so parsing reads back its own output.
    for (const Decimal &value : amounts(1000))
        texts << formatter.stringFromNumber(value);
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(formatter.numberFromString(text));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ParseAmounts);

void BM_ListActiveSalesTaxes(benchmark::State &state)
{
    MoneyWorld world;
    // Setup, not timed: 200 taxes with rates of 0 to 29 hundredths, every second one collected.
    // The results of the saves are ignored.
    for (int i = 0; i < 200; ++i) {
        ZVBRTax tax;
        tax.setName(QStringLiteral("Tax %1").arg(i));
        tax.setRate(Decimal::fromParts(i % 30, -2));
        tax.setIsCollected(i % 2 == 0);
        tax.setDisplayOrder(i);
        (void)tax.saveChanges();
    }
    // Only the listing is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZVBRTax::activeSalesTaxes());
}
BENCHMARK(BM_ListActiveSalesTaxes)->Unit(benchmark::kMillisecond);

} // namespace
