// Bytes of any kind must parse or fail with an error, never crash, and keep the event order.
// What parses cleanly (sanitised, no other option) must come back unchanged when written
// with the writer and read again.
#include "NSArray+CHCSVAdditions.h"
#include "ZVBRCSVParser.h"
#include "ZVBRCSVParserDelegate.h"
#include "ZVBRCSVWriter.h"

#include <QBuffer>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

const char16_t Delimiters[] = {u',', u';', u'\t', u' ', u'|', u'#', u'\\', u'=', u'\u00A7'};

class Checker : public ZVBRCSVParserDelegate
{
public:
    QList<QStringList> records;
    bool inRecord = false;
    bool finished = false;
    bool failed = false;

    void parserDidBeginDocument(ZVBRCSVParser *) override { check(!finished && records.isEmpty()); }
    void parserDidBeginLine(ZVBRCSVParser *, quint64 record) override
    {
        check(!inRecord && !finished && record == quint64(records.size()) + 1);
        inRecord = true;
        records.append(QStringList());
    }
    void parserDidReadFieldAtIndex(ZVBRCSVParser *, QStringView field, qint64 index) override
    {
        check(inRecord && index == records.last().size());
        records.last().append(field.toString());
    }
    void parserDidReadComment(ZVBRCSVParser *, QStringView) override { check(!inRecord); }
    void parserDidEndLine(ZVBRCSVParser *, quint64 record) override
    {
        check(inRecord && record == quint64(records.size()));
        inRecord = false;
    }
    void parserDidEndDocument(ZVBRCSVParser *) override
    {
        check(!inRecord && !finished);
        finished = true;
    }
    void parserDidFailWithError(ZVBRCSVParser *, const ZVBRCSVError &error) override
    {
        check(!inRecord && !finished && error.code() > 0 && !error.localizedDescription().isEmpty());
        finished = failed = true;
    }

    static void check(bool ok)
    {
        if (!ok)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned options = data[0] & 0x3F;
    const char16_t delimiter = Delimiters[data[1] % std::size(Delimiters)];
    QBuffer input;
    input.setData(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    Checker checker;
    try {
        ZVBRCSVParser parser(&input, nullptr, delimiter);
        parser.setDelegate(&checker);
        parser.setRecognizesBackslashesAsEscapes(options & ZVBRCSVParser::RecognizesBackslashesAsEscapes);
        parser.setSanitizesFields(options & ZVBRCSVParser::SanitizesFields);
        parser.setRecognizesComments(options & ZVBRCSVParser::RecognizesComments);
        parser.setTrimsWhitespace(options & ZVBRCSVParser::TrimsWhitespace);
        parser.setRecognizesLeadingEqualSign(options & ZVBRCSVParser::RecognizesLeadingEqualSign);
        parser.parse();
    } catch (const std::invalid_argument &) {
        return 0; // an option that clashes with the delimiter
    }
    Checker::check(checker.finished);

    if (checker.failed || options != ZVBRCSVParser::SanitizesFields)
        return 0;
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    {
        ZVBRCSVWriter writer(&written, "UTF-8", delimiter);
        for (const QStringList &record : checker.records)
            Checker::check(writer.writeLineOfFields(record));
        Checker::check(writer.closeStream());
    }
    QBuffer reread;
    reread.setData(written.data());
    const auto lines = CHCSVParserParse(&reread, ZVBRCSVParser::SanitizesFields, delimiter);
    Checker::check(lines.has_value() && lines->size() == checker.records.size());
    for (qsizetype i = 0; i < lines->size(); ++i)
        Checker::check(lines->at(i).toStringList() == checker.records.at(i));
    return 0;
}
