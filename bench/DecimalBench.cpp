/*
 * Times Decimal addition, multiplication, division and two-place rounding over a table of 256
 * operands parsed from text. Each iteration picks a pair by masking a running counter with 255, so
 * the indices wrap around the table.
 */
#include "Decimal.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<Decimal> operands()
{
    std::vector<Decimal> values;
    // i=5 gives "185.05": i*37, then i%97 padded to two digits. Every operand is at least 37.01,
    // so no division is by zero.
    for (int i = 1; i <= 256; ++i)
        values.push_back(*Decimal::fromString(QStringLiteral("%1.%2").arg(i * 37).arg(i % 97, 2, 10, QLatin1Char('0'))));
    return values;
}

void BM_DecimalAdd(benchmark::State &state)
{
    const auto values = operands();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i & 255] + values[(i + 1) & 255]);
        ++i;
    }
}
BENCHMARK(BM_DecimalAdd);

void BM_DecimalMultiply(benchmark::State &state)
{
    const auto values = operands();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i & 255] * values[(i + 7) & 255]);
        ++i;
    }
}
BENCHMARK(BM_DecimalMultiply);

void BM_DecimalDivide(benchmark::State &state)
{
    const auto values = operands();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i & 255] / values[(i + 3) & 255]);
        ++i;
    }
}
BENCHMARK(BM_DecimalDivide);

void BM_DecimalRound(benchmark::State &state)
{
    const auto values = operands();
    std::vector<Decimal> quotients;
    for (size_t i = 0; i < values.size(); ++i)
        quotients.push_back(values[i] / values[(i + 3) & 255]);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quotients[i & 255].rounded(2, Decimal::RoundingMode::Plain));
        ++i;
    }
}
BENCHMARK(BM_DecimalRound);

} // namespace
