#include "Json.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A line's stored data as documents keep it: a dozen keys, amounts, codes.
QStringList lineTexts()
{
    QStringList texts;
    for (int i = 0; i < 256; ++i) {
        texts << QStringLiteral("{\"cachedCostOfGoodsCurrencyRate\":1,\"cachedSalesCurrencyRate\":1,"
                                "\"costOfGoods\":%1.%2,\"costOfGoodsCurrencyCode\":\"AUD\",\"documentTypeCode\":1,"
                                "\"lineItemOrder\":%3,\"salePrice\":%4.%5,\"salesCurrencyCode\":\"NZD\",\"taxID\":%6}")
                     .arg(i * 13 + 7)
                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                     .arg(i % 50)
                     .arg(i * 17 + 3)
                     .arg((i * 7) % 100, 2, 10, QLatin1Char('0'))
                     .arg(i % 4);
    }
    return texts;
}

// Reading a line's stored text: through the checked reader, as bytes from elsewhere are
// read, and in place, as the records' fields are.
Json::ParseResult checked(const QString &text)
{
    return Json::parse(text.toUtf8());
}

void BM_ParseLineData(benchmark::State &state, Json::ParseResult (*read)(const QString &))
{
    const QStringList texts = lineTexts();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(texts.at(i & 255)));
        ++i;
    }
}
BENCHMARK_CAPTURE(BM_ParseLineData, checked, checked);
BENCHMARK_CAPTURE(BM_ParseLineData, inPlace, Json::parseText);

} // namespace
