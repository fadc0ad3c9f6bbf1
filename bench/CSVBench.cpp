// CSV parsing speed and memory on generated files of realistic size. The files are made at run
// time in a temporary folder (about 220 MB), once per run, so a build never carries them.
//
// Each parse is reported in bytes per second beside BM_CSVReadFile, the time to read the same
// file in the same blocks without parsing. parser_rss_KiB is the memory the process grew by while
// the parser ran: it stays flat whatever the size of the file.

#include "ZVBRCSVParser.h"
#include "ZVBRCSVParserDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Rows = 1000000;
constexpr int Columns = 10;
constexpr qsizetype HugeFieldBytes = 20 * 1024 * 1024;

struct Files
{
    QTemporaryDir dir;
    QString plain;
    QString quoted;
    QString hugeField;
};

void writeInChunks(QFile &file, QByteArray &chunk)
{
    if (chunk.size() >= (1 << 20)) {
        file.write(chunk);
        chunk.clear();
    }
}

// 1 million rows of 10 plain fields, about 100 MB.
void makePlain(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c)
                chunk += ',';
            chunk += "field" + QByteArray::number(c) + '_' + QByteArray::number(r % 100000);
        }
        chunk += '\n';
        writeInChunks(file, chunk);
    }
    file.write(chunk);
}

// The same shape with every field quoted; one in ten holds delimiters, newlines and doubled
// quotes.
void makeQuoted(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> tenth(0, 9);
    QByteArray chunk;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c)
                chunk += ',';
            if (tenth(random) == 0)
                chunk += "\"a, \"\"b\"\"\r\nc" + QByteArray::number(c) + '"';
            else
                chunk += "\"value" + QByteArray::number(c) + '_' + QByteArray::number(r % 10000) + '"';
        }
        chunk += "\r\n";
        writeInChunks(file, chunk);
    }
    file.write(chunk);
}

// One quoted field of 20 MB with doubled quotes and newlines all through it.
void makeHugeField(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk = "id,\"";
    qsizetype written = 0;
    while (written < HugeFieldBytes) {
        chunk += "lorem ipsum \"\"dolor\"\" sit amet,\nconsectetur ";
        written += 48;
        writeInChunks(file, chunk);
    }
    chunk += "\",end\n";
    file.write(chunk);
}

Files &files()
{
    static std::unique_ptr<Files> made = [] {
        auto f = std::make_unique<Files>();
        f->plain = f->dir.filePath(QStringLiteral("plain.csv"));
        f->quoted = f->dir.filePath(QStringLiteral("quoted.csv"));
        f->hugeField = f->dir.filePath(QStringLiteral("huge-field.csv"));
        makePlain(f->plain);
        makeQuoted(f->quoted);
        makeHugeField(f->hugeField);
        return f;
    }();
    return *made;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Counts what it is told, keeping nothing, as a streaming consumer would.
class Counter : public ZVBRCSVParserDelegate
{
public:
    qint64 records = 0;
    qint64 fields = 0;
    qint64 characters = 0;
    qint64 residentAtEnd = 0;
    bool failed = false;
    void parserDidBeginLine(ZVBRCSVParser *, quint64) override { ++records; }
    void parserDidReadFieldAtIndex(ZVBRCSVParser *, QStringView field, qint64) override
    {
        ++fields;
        characters += field.size();
    }
    void parserDidEndDocument(ZVBRCSVParser *) override { residentAtEnd = residentKiB(); }
    void parserDidFailWithError(ZVBRCSVParser *, const ZVBRCSVError &) override { failed = true; }
};

void parseFile(benchmark::State &state, const QString &path, ZVBRCSVParser::Options options)
{
    const qint64 size = QFileInfo(path).size();
    qint64 growth = 0;
    Counter counter;
    for (auto _ : state) {
        counter = Counter();
        const qint64 before = residentKiB();
        QFile file(path);
        QByteArray encoding("UTF-8");
        ZVBRCSVParser parser(&file, &encoding, u',');
        parser.setDelegate(&counter);
        parser.setSanitizesFields(options.testFlag(ZVBRCSVParser::SanitizesFields));
        parser.parse();
        growth = std::max(growth, counter.residentAtEnd - before);
        if (counter.failed)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["records"] = double(counter.records);
    state.counters["fields"] = double(counter.fields);
    state.counters["parser_rss_KiB"] = double(growth);
}

void BM_CSVReadFile(benchmark::State &state)
{
    const QString path = files().plain;
    const qint64 size = QFileInfo(path).size();
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        qint64 total = 0;
        while (const qint64 got = file.read(block.data(), block.size()))
            total += got > 0 ? got : 0;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_CSVParsePlain(benchmark::State &state)
{
    parseFile(state, files().plain, {});
}

void BM_CSVParseQuotedRaw(benchmark::State &state)
{
    parseFile(state, files().quoted, {});
}

void BM_CSVParseQuotedSanitized(benchmark::State &state)
{
    parseFile(state, files().quoted, ZVBRCSVParser::SanitizesFields);
}

void BM_CSVParseHugeField(benchmark::State &state)
{
    parseFile(state, files().hugeField, ZVBRCSVParser::SanitizesFields);
}

} // namespace

BENCHMARK(BM_CSVReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CSVParsePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CSVParseQuotedRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CSVParseQuotedSanitized)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CSVParseHugeField)->Unit(benchmark::kMillisecond)->UseRealTime();
