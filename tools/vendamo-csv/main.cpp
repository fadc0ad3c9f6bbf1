// vendamo-csv: checks a delimited text file with the CSV parser, or writes CSV with the writer.
//
//   vendamo-csv parse FILE [--delimiter C] [--sanitize] [--trim] [--comments] [--escapes]
//                          [--equal-sign] [--encoding NAME] [--json]
//   vendamo-csv write [--delimiter C] [--bom]
//
// parse prints the counts of records and fields and the speed, or with --json every record as
// one JSON array of strings per line. FILE "-" is standard input. write reads JSON arrays of
// strings, one per line, on standard input and writes CSV to standard output.
// Exit status: 0 done, 1 bad input or a failed write, 2 bad usage.

#include "Json.h"
#include "ZVBRCSVError.h"
#include "ZVBRCSVParser.h"
#include "ZVBRCSVParserDelegate.h"
#include "ZVBRCSVWriter.h"
#include "ZVBRTextEncoding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage(const QString &problem = QString())
{
    if (!problem.isEmpty())
        printErr(QStringLiteral("vendamo-csv: ") + problem);
    printErr(QStringLiteral(
        "usage: vendamo-csv parse FILE [--delimiter C] [--sanitize] [--trim] [--comments]\n"
        "                              [--escapes] [--equal-sign] [--encoding NAME] [--json]\n"
        "       vendamo-csv write [--delimiter C] [--bom]"));
    return ExitUsage;
}

// One character: itself, or "\t" / "tab" for a tab.
std::optional<char16_t> parseDelimiter(const QString &text)
{
    if (text == QLatin1String("\\t") || text == QLatin1String("tab"))
        return u'\t';
    if (text.size() != 1)
        return std::nullopt;
    return text.at(0).unicode();
}

class Printer : public ZVBRCSVParserDelegate
{
public:
    explicit Printer(QFile *out, bool json)
        : m_out(out)
        , m_json(json)
    {
    }

    quint64 records = 0;
    quint64 fields = 0;
    std::optional<ZVBRCSVError> error;
    bool writeFailed = false;

    void parserDidBeginLine(ZVBRCSVParser *, quint64) override
    {
        ++records;
        if (m_json)
            m_fields.clear();
    }
    void parserDidReadFieldAtIndex(ZVBRCSVParser *, QStringView field, qint64) override
    {
        ++fields;
        if (m_json)
            m_fields.append(field.toString());
    }
    void parserDidEndLine(ZVBRCSVParser *parser, quint64) override
    {
        if (!m_json)
            return;
        QByteArray line = Json::serialize(m_fields);
        line += '\n';
        if (m_out->write(line) != line.size()) {
            writeFailed = true;
            parser->cancelParsing();
        }
    }
    void parserDidFailWithError(ZVBRCSVParser *, const ZVBRCSVError &e) override { error = e; }

private:
    QFile *m_out;
    bool m_json;
    QVariantList m_fields;
};

int runParse(const QStringList &args)
{
    QString path;
    char16_t delimiter = u',';
    bool sanitize = false, trim = false, comments = false, escapes = false, equalSign = false,
         json = false;
    QByteArray encoding;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--delimiter") && i + 1 < args.size()) {
            const auto d = parseDelimiter(args.at(++i));
            if (!d)
                return usage(QStringLiteral("the delimiter must be one character"));
            delimiter = *d;
        } else if (arg == QLatin1String("--encoding") && i + 1 < args.size()) {
            encoding = args.at(++i).toLatin1();
            if (!ZVBRTextEncoding::isAvailable(encoding))
                return usage(QStringLiteral("unknown encoding %1").arg(args.at(i)));
        } else if (arg == QLatin1String("--sanitize")) {
            sanitize = true;
        } else if (arg == QLatin1String("--trim")) {
            trim = true;
        } else if (arg == QLatin1String("--comments")) {
            comments = true;
        } else if (arg == QLatin1String("--escapes")) {
            escapes = true;
        } else if (arg == QLatin1String("--equal-sign")) {
            equalSign = true;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (path.isEmpty() && (!arg.startsWith(QLatin1String("--")))) {
            path = arg;
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(arg));
        }
    }
    if (path.isEmpty())
        return usage(QStringLiteral("no file given"));

    QFile input;
    if (path == QLatin1String("-")) {
        if (!input.open(stdin, QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read standard input"));
    } else {
        input.setFileName(path);
    }
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);

    Printer printer(&out, json);
    QElapsedTimer timer;
    timer.start();
    quint64 bytes = 0;
    QByteArray usedEncoding = encoding;
    quint64 replaced = 0;
    QStringList replacedLines;
    try {
        ZVBRCSVParser parser(&input, &usedEncoding, delimiter);
        parser.setDelegate(&printer);
        parser.setSanitizesFields(sanitize);
        parser.setTrimsWhitespace(trim);
        parser.setRecognizesComments(comments);
        parser.setRecognizesBackslashesAsEscapes(escapes);
        parser.setRecognizesLeadingEqualSign(equalSign);
        parser.parse();
        bytes = parser.totalBytesRead();
        usedEncoding = parser.streamEncoding(); // told when the first byte above 0x7F came
        replaced = parser.replacedByteCount();
        for (const quint64 line : parser.linesWithReplacedBytes())
            replacedLines << QString::number(line);
    } catch (const std::invalid_argument &e) {
        return usage(QString::fromUtf8(e.what()));
    }
    const double seconds = std::max(timer.nsecsElapsed() / 1e9, 1e-9);

    if (!json) {
        const QString report = QStringLiteral("records: %1\nfields: %2\nbytes: %3\nencoding: %4\n"
                                              "seconds: %5\nMB/s: %6\n")
                                   .arg(printer.records)
                                   .arg(printer.fields)
                                   .arg(bytes)
                                   .arg(QString::fromLatin1(usedEncoding))
                                   .arg(seconds, 0, 'f', 3)
                                   .arg(bytes / 1e6 / seconds, 0, 'f', 1);
        out.write(report.toUtf8());
    }
    if (!out.flush() || printer.writeFailed) {
        printErr(QStringLiteral("vendamo-csv: cannot write to standard output"));
        return ExitBadInput;
    }
    // Read on with U+FFFD in their place, but said: the output is not what the file held.
    if (replaced > 0) {
        printErr(
            QStringLiteral("%1: bytes that are not UTF-8 read as U+FFFD (%2 in all), on lines %3%4")
                .arg(path)
                .arg(replaced)
                .arg(replacedLines.join(QStringLiteral(", ")),
                     replacedLines.size() >= qsizetype(ZVBRCSVParser::MaxLinesWithReplacedBytes)
                         ? QStringLiteral(" and others")
                         : QString()));
    }
    if (printer.error) {
        printErr(QStringLiteral("%1: %2").arg(path, printer.error->describe()));
        return ExitBadInput;
    }
    return 0;
}

int runWrite(const QStringList &args)
{
    char16_t delimiter = u',';
    bool bom = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--delimiter") && i + 1 < args.size()) {
            const auto d = parseDelimiter(args.at(++i));
            if (!d)
                return usage(QStringLiteral("the delimiter must be one character"));
            delimiter = *d;
        } else if (arg == QLatin1String("--bom")) {
            bom = true;
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(arg));
        }
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return usage(QStringLiteral("cannot read standard input"));
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    ZVBRCSVWriter writer(&out, QByteArrayLiteral("UTF-8"), delimiter,
                         bom ? ZVBRCSVWriter::ByteOrderMark::Always
                             : ZVBRCSVWriter::ByteOrderMark::FromEncoding);
    qint64 lineNumber = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const Json::ParseResult parsed = Json::parse(line);
        const bool isArray = parsed.ok()
            && parsed.value.metaType() == QMetaType::fromType<QVariantList>();
        QStringList fields;
        bool strings = isArray;
        if (isArray) {
            for (const QVariant &field : parsed.value.toList()) {
                if (field.metaType() != QMetaType::fromType<QString>()) {
                    strings = false;
                    break;
                }
                fields << field.toString();
            }
        }
        if (!strings) {
            printErr(QStringLiteral("vendamo-csv: line %1: %2")
                         .arg(lineNumber)
                         .arg(parsed.ok() ? QStringLiteral("not an array of strings")
                                          : QStringLiteral("%1 at byte %2")
                                                .arg(parsed.error)
                                                .arg(parsed.offset)));
            writer.closeStream();
            return ExitBadInput;
        }
        if (!writer.writeLineOfFields(fields))
            break;
    }
    if (!writer.closeStream()) {
        printErr(QStringLiteral("vendamo-csv: %1").arg(writer.errorString()));
        return ExitBadInput;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("parse"))
        return runParse(args);
    if (command == QLatin1String("write"))
        return runWrite(args);
    return usage(QStringLiteral("unknown command %1").arg(command));
}
