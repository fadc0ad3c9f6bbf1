#include "CSVTestSupport.h"

#include <QBuffer>

namespace {

std::unique_ptr<CSVParse> parseStream(QIODevice &stream, ZVBRCSVParser::Options options,
                                      char16_t delimiter, const QByteArray &encoding,
                                      quint64 cancelAfterRecord)
{
    auto result = std::make_unique<CSVParse>();
    result->encoding = encoding;
    result->recorder.cancelAfterRecord = cancelAfterRecord;
    ZVBRCSVParser parser(&stream, &result->encoding, delimiter);
    parser.setDelegate(&result->recorder);
    parser.setRecognizesBackslashesAsEscapes(
        options.testFlag(ZVBRCSVParser::RecognizesBackslashesAsEscapes));
    parser.setSanitizesFields(options.testFlag(ZVBRCSVParser::SanitizesFields));
    parser.setRecognizesComments(options.testFlag(ZVBRCSVParser::RecognizesComments));
    parser.setTrimsWhitespace(options.testFlag(ZVBRCSVParser::TrimsWhitespace));
    parser.setRecognizesLeadingEqualSign(
        options.testFlag(ZVBRCSVParser::RecognizesLeadingEqualSign));
    parser.parse();
    result->encoding = parser.streamEncoding();
    result->totalBytesRead = parser.totalBytesRead();
    result->replacedByteCount = parser.replacedByteCount();
    result->linesWithReplacedBytes = parser.linesWithReplacedBytes();
    return result;
}

} // namespace

std::unique_ptr<CSVParse> parseBytes(const QByteArray &bytes, ZVBRCSVParser::Options options,
                                     char16_t delimiter, const QByteArray &encoding,
                                     quint64 cancelAfterRecord)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return parseStream(buffer, options, delimiter, encoding, cancelAfterRecord);
}

std::unique_ptr<CSVParse> parseTrickled(const QByteArray &bytes)
{
    TrickleDevice device(bytes);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return parseStream(device, {}, u',', QByteArray(), 0);
}
