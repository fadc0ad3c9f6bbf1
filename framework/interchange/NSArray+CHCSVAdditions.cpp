/*
 * Reads delimited text into a list of records and writes rows back as CSV text. Every reader ends
 * in CHCSVParserRead, which sets up a ZVBRCSVParser from the option flags and has an aggregator
 * collect the records as the parser's delegate. It then gathers the records, the error, the
 * replaced-byte counts and the encoding into one result. The URL readers first turn a local-file
 * or "qrc" URL into a path, and the whole-or-nothing forms pass the result through recordsOrNone.
 * zvbrCSVString goes the other way: it turns each collection row into fields and writes them with
 * a ZVBRCSVWriter into an in-memory buffer.
 */
#include "NSArray+CHCSVAdditions.h"

#include "ZVBRCSVOrderedDictionary.h"
#include "ZVBRCSVWriter.h"
#include "ZVBR_CHCSVAggregator.h"
#include "ZVBR_CHCSVKeyedAggregator.h"

#include <QBuffer>
#include <QFile>
#include <QSequentialIterable>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

// The whole-or-nothing form of a read: any error makes the result none.
std::optional<QVariantList> recordsOrNone(ZVBRCSVReadResult read, ZVBRCSVError *error)
{
    // The records gathered before the fault are dropped here; a caller that wants them uses the
    // read result directly.
    if (read.error) {
        if (error)
            *error = *read.error;
        return std::nullopt;
    }
    // Moving the records out is fine because the read was taken by value.
    return std::move(read.records);
}

} // namespace

ZVBRCSVReadResult CHCSVParserRead(QIODevice *stream, ZVBRCSVParser::Options options,
                                  char16_t delimiter)
{
    // The delegate starts as null and is set below, before parse(); the aggregator is owned here
    // and lives until this function returns, which is after parse().
    ZVBRCSVParser parser(stream, nullptr, delimiter);
    std::unique_ptr<ZVBR_CHCSVAggregator> aggregator;
    // The keyed aggregator turns each record after the first into a dictionary keyed by the first;
    // the plain one keeps each record as a list of fields.
    if (options.testFlag(ZVBRCSVParser::UsesFirstLineAsKeys))
        aggregator = std::make_unique<ZVBR_CHCSVKeyedAggregator>();
    else
        aggregator = std::make_unique<ZVBR_CHCSVAggregator>();
    parser.setDelegate(aggregator.get());
    // Each remaining option flag goes to its own setter, and all of them are called before the
    // single call to parse().
    parser.setRecognizesBackslashesAsEscapes(
        options.testFlag(ZVBRCSVParser::RecognizesBackslashesAsEscapes));
    parser.setSanitizesFields(options.testFlag(ZVBRCSVParser::SanitizesFields));
    parser.setRecognizesComments(options.testFlag(ZVBRCSVParser::RecognizesComments));
    parser.setTrimsWhitespace(options.testFlag(ZVBRCSVParser::TrimsWhitespace));
    parser.setRecognizesLeadingEqualSign(
        options.testFlag(ZVBRCSVParser::RecognizesLeadingEqualSign));
    parser.parse();

    ZVBRCSVReadResult read;
    // On error only the records before the fault are kept, together with the error; otherwise
    // lines() gives them all, and a none from it becomes an empty list.
    if (aggregator->error()) {
        read.records = aggregator->linesBeforeError();
        read.error = aggregator->error();
    } else {
        read.records = aggregator->lines().value_or(QVariantList());
    }
    // The replaced-byte data and the encoding are filled in whether or not an error occurred.
    read.replacedByteCount = parser.replacedByteCount();
    const auto &lines = parser.linesWithReplacedBytes();
    // The line numbers are copied one by one into the QList the result holds.
    read.linesWithReplacedBytes = QList<quint64>(lines.cbegin(), lines.cend());
    read.encoding = parser.streamEncoding();
    return read;
}

std::optional<QVariantList> CHCSVParserParse(QIODevice *stream, ZVBRCSVParser::Options options,
                                             char16_t delimiter, ZVBRCSVError *error)
{
    return recordsOrNone(CHCSVParserRead(stream, options, delimiter), error);
}

std::optional<QVariantList> zvbrArrayWithContentsOfCSVURL(const QUrl &fileURL)
{
    return zvbrArrayWithContentsOfDelimitedURL(fileURL, ZVBRCSVParser::UsesFirstLineAsKeys, u',',
                                               nullptr);
}

std::optional<QVariantList> zvbrArrayWithContentsOfCSVURL(const QUrl &fileURL,
                                                          ZVBRCSVParser::Options options)
{
    return zvbrArrayWithContentsOfDelimitedURL(fileURL, options, u',', nullptr);
}

std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                char16_t delimiter)
{
    return zvbrArrayWithContentsOfDelimitedURL(fileURL, {}, delimiter, nullptr);
}

std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                ZVBRCSVParser::Options options,
                                                                char16_t delimiter)
{
    return zvbrArrayWithContentsOfDelimitedURL(fileURL, options, delimiter, nullptr);
}

std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                ZVBRCSVParser::Options options,
                                                                char16_t delimiter,
                                                                ZVBRCSVError *error)
{
    return recordsOrNone(zvbrReadContentsOfDelimitedURL(fileURL, options, delimiter), error);
}

ZVBRCSVReadResult zvbrReadContentsOfDelimitedURL(const QUrl &fileURL,
                                                 ZVBRCSVParser::Options options,
                                                 char16_t delimiter)
{
    // An empty URL throws, while a URL that is not a file returns an error result below.
    if (fileURL.isEmpty())
        throw std::invalid_argument("Invalid parameter not satisfying: fileURL");
    QString path;
    // Only local files and Qt resources map to a path: "qrc:/data/a.csv" has the path
    // "/data/a.csv" and becomes ":/data/a.csv", and an http URL leaves the path empty.
    if (fileURL.isLocalFile())
        path = fileURL.toLocalFile();
    else if (fileURL.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + fileURL.path();
    // An empty path means the scheme is not a file; the result holds a StreamUnreadable error and
    // no records.
    if (path.isEmpty()) {
        ZVBRCSVReadResult unreadable;
        unreadable.error = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                        QStringLiteral("Cannot read %1: only files can be read")
                                            .arg(fileURL.toDisplayString()));
        return unreadable;
    }
    // The QFile is handed over unopened and lives only while the read runs.
    QFile file(path);
    return CHCSVParserRead(&file, options, delimiter);
}

namespace {

// The fields of a row, or none when the element is not a collection.
std::optional<QVariantList> fieldsOfRow(const QVariant &row)
{
    // Types are tested in order: lists, string lists, dictionaries (by their keys), then any other
    // sequence.
    const QMetaType type = row.metaType();
    if (type == QMetaType::fromType<QVariantList>())
        return row.toList();
    if (type == QMetaType::fromType<QStringList>()) {
        // A QStringList holds plain strings, so each one is wrapped as a QVariant field.
        const QStringList strings = row.toStringList();
        return QVariantList(strings.cbegin(), strings.cend());
    }
    // A dictionary enumerates its keys.
    if (type == QMetaType::fromType<ZVBRCSVOrderedDictionary>()) {
        // For a keyed record, its keys in the order allKeys() gives become the fields, and the
        // values are not written.
        const QStringList keys = row.value<ZVBRCSVOrderedDictionary>().allKeys();
        return QVariantList(keys.cbegin(), keys.cend());
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        // QVariantMap gives its keys sorted; QVariantHash gives them in hash order, so the order
        // of the fields is not fixed there.
        const QStringList keys = row.toMap().keys();
        return QVariantList(keys.cbegin(), keys.cend());
    }
    if (type == QMetaType::fromType<QVariantHash>()) {
        const QStringList keys = row.toHash().keys();
        return QVariantList(keys.cbegin(), keys.cend());
    }
    // QString and QByteArray are kept out of the generic sequence branch, so a plain string row is
    // skipped as not a collection.
    if (type != QMetaType::fromType<QString>() && type != QMetaType::fromType<QByteArray>()
        && row.canConvert<QSequentialIterable>()) {
        QVariantList fields;
        const QSequentialIterable iterable = row.value<QSequentialIterable>();
        for (auto it = iterable.constBegin(); it != iterable.constEnd(); ++it)
            fields.append(*it);
        return fields;
    }
    // Scalars end up here, and the caller skips them.
    return std::nullopt;
}

} // namespace

std::optional<QString> zvbrCSVString(const QVariantList &rows)
{
    // The text is built in memory: the buffer collects UTF-8 bytes, which are decoded once at the
    // end.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ZVBRCSVWriter writer(&buffer, QByteArrayLiteral("UTF-8"), u',');
    // Rows that are not collections are skipped without an error, so a list of only scalars writes
    // no lines.
    for (const QVariant &row : rows) {
        if (const auto fields = fieldsOfRow(row))
            writer.writeLineOfFields(*fields);
    }
    // Only the result of closeStream() is checked; when it fails, no partial text is returned.
    if (!writer.closeStream())
        return std::nullopt;
    return QString::fromUtf8(buffer.data());
}
