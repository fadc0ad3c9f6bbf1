// CSV parsing speed and memory on generated files of realistic size, side by side with Python's
// csv module reading the same files. The files are made at run time in a temporary folder
// (about 140 MB), once per run, so a build never carries them:
//   - short: 1,000,000 records of 10 short unquoted fields;
//   - quoted: 600,000 records of 10 quoted fields holding commas, line breaks and doubled quotes;
//   - huge field: one quoted field of 20 MB, doubled quotes and line breaks all through it.
//
// BM_CSVParseShort and BM_CSVParseQuoted parse as `vendamo-csv parse` does (fields counted, not
// kept). When python3 is on the path, each also times `csv.reader` over the same file (best of
// five runs, inside Python, so its start-up is not counted) and reports python_s, our best
// time parser_s and their ratio python_ratio; the fields both counted must agree. Both sides
// are timed in the CPU time of their thread, which a busy machine disturbs far less than the
// time on the clock (the two are the same on an idle one). Each parse
// also reports parser_rss_KiB, the memory the process grew by while the parser ran: it stays
// flat whatever the size of the file.

#include "ZVBRCSVParser.h"
#include "ZVBRCSVParserDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int ShortRecords = 1000000;
constexpr int QuotedRecords = 600000;
constexpr int Columns = 10;
constexpr qsizetype HugeFieldBytes = 20 * 1024 * 1024;

struct Files
{
    QTemporaryDir dir;
    QString shortFields;
    QString quoted;
    QString hugeField;
};

void flushFull(QFile &file, QByteArray &chunk)
{
    if (chunk.size() >= (1 << 20)) {
        file.write(chunk);
        chunk.clear();
    }
}

// Fields like "c1234": a letter and up to four digits, about 58 bytes a record.
void makeShort(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int r = 0; r < ShortRecords; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c)
                chunk += ',';
            chunk += char('a' + c);
            chunk += QByteArray::number((r * 31 + c * 17) % 5000);
        }
        chunk += '\n';
        flushFull(file, chunk);
    }
    file.write(chunk);
}

// Every field quoted; in turn a comma, doubled quotes, a line break and a space inside.
void makeQuoted(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int r = 0; r < QuotedRecords; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c)
                chunk += ',';
            const QByteArray n = QByteArray::number((r * 7 + c * 13) % 1000);
            switch ((r + c) % 4) {
            case 0:
                chunk += "\"a," + n + '"';
                break;
            case 1:
                chunk += "\"x\"\"" + n + "\"\"\"";
                break;
            case 2:
                chunk += "\"l" + n + "\nm\"";
                break;
            default:
                chunk += "\"p" + n + " q\"";
                break;
            }
        }
        chunk += '\n';
        flushFull(file, chunk);
    }
    file.write(chunk);
}

void makeHugeField(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk = "id,\"";
    qsizetype written = 0;
    while (written < HugeFieldBytes) {
        chunk += "lorem ipsum \"\"dolor\"\" sit amet,\nconsectetur ";
        written += 48;
        flushFull(file, chunk);
    }
    chunk += "\",end\n";
    file.write(chunk);
}

Files &files()
{
    static std::unique_ptr<Files> made = [] {
        auto f = std::make_unique<Files>();
        f->shortFields = f->dir.filePath(QStringLiteral("short.csv"));
        f->quoted = f->dir.filePath(QStringLiteral("quoted.csv"));
        f->hugeField = f->dir.filePath(QStringLiteral("huge-field.csv"));
        makeShort(f->shortFields);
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

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Python's csv.reader over the file: the best of five runs, timed inside Python, and the
// number of fields it read. None without python3.
struct PythonTiming
{
    double seconds = 0;
    qint64 fields = 0;
};

std::optional<PythonTiming> pythonTiming(const QString &path)
{
    static std::map<QString, std::optional<PythonTiming>> timings;
    if (const auto found = timings.find(path); found != timings.end())
        return found->second;
    std::optional<PythonTiming> timing;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) {
        static const char script[] = "import csv, sys, time\n"
                                     "best = None\n"
                                     "for _ in range(5):\n"
                                     "    start = time.thread_time()\n"
                                     "    fields = 0\n"
                                     "    with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                     "        for row in csv.reader(f):\n"
                                     "            fields += len(row)\n"
                                     "    took = time.thread_time() - start\n"
                                     "    best = took if best is None else min(best, took)\n"
                                     "print(best, fields)\n";
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
        if (process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0) {
            const QList<QByteArray> parts = process.readAllStandardOutput().trimmed().split(' ');
            bool secondsOk = false, fieldsOk = false;
            PythonTiming t;
            t.seconds = parts.value(0).toDouble(&secondsOk);
            t.fields = parts.value(1).toLongLong(&fieldsOk);
            if (secondsOk && fieldsOk)
                timing = t;
        }
    }
    timings[path] = timing;
    return timing;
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

void parseFile(benchmark::State &state, const QString &path, ZVBRCSVParser::Options options,
               bool besidePython = false)
{
    const qint64 size = QFileInfo(path).size();
    qint64 growth = 0;
    double best = 0;
    Counter counter;
    for (auto _ : state) {
        counter = Counter();
        const qint64 before = residentKiB();
        const double start = threadSeconds();
        QFile file(path);
        ZVBRCSVParser parser(&file, nullptr, u',');
        parser.setDelegate(&counter);
        parser.setSanitizesFields(options.testFlag(ZVBRCSVParser::SanitizesFields));
        parser.parse();
        const double took = threadSeconds() - start;
        best = best == 0 ? took : std::min(best, took);
        growth = std::max(growth, counter.residentAtEnd - before);
        if (counter.failed)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["records"] = double(counter.records);
    state.counters["fields"] = double(counter.fields);
    state.counters["parser_rss_KiB"] = double(growth);
    if (!besidePython)
        return;
    state.counters["parser_s"] = best;
    const auto python = pythonTiming(path);
    if (!python) {
        std::fprintf(stderr, "python3 with its csv module not found: no ratio for %s\n",
                     qPrintable(QFileInfo(path).fileName()));
        return;
    }
    if (python->fields != counter.fields)
        state.SkipWithError("Python's csv module read another number of fields");
    state.counters["python_s"] = python->seconds;
    state.counters["python_ratio"] = python->seconds / best;
    std::fprintf(stderr, "%s (%.1f MB): parser %.3f s, Python csv.reader %.3f s: %.1fx\n",
                 qPrintable(QFileInfo(path).fileName()), size / 1e6, best, python->seconds,
                 python->seconds / best);
}

void BM_CSVReadFile(benchmark::State &state)
{
    const QString path = files().shortFields;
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

void BM_CSVParseShort(benchmark::State &state)
{
    parseFile(state, files().shortFields, {}, true);
}

void BM_CSVParseQuoted(benchmark::State &state)
{
    parseFile(state, files().quoted, {}, true);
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
// A fixed count, so that each prints its line beside Python's once. On a shared machine
// another program's burst slows a run now and then, on both sides: the best of several runs
// is the figure that such bursts leave alone.
BENCHMARK(BM_CSVParseShort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CSVParseQuoted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CSVParseQuotedSanitized)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CSVParseHugeField)->Unit(benchmark::kMillisecond)->UseRealTime();
