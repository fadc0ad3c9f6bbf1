#pragma once

#include <QStringView>

class ZVBRCSVParser;
class ZVBRCSVError;

// Receives the events of a ZVBRCSVParser. Every method is optional (empty by default).
// Order: parserDidBeginDocument; per record parserDidBeginLine, its fields, parserDidEndLine;
// comments between records; last either parserDidEndDocument or parserDidFailWithError.
class ZVBRCSVParserDelegate
{
public:
    virtual ~ZVBRCSVParserDelegate() = default;

    virtual void parserDidBeginDocument(ZVBRCSVParser *parser) { Q_UNUSED(parser); }
    // Records are numbered from 1.
    virtual void parserDidBeginLine(ZVBRCSVParser *parser, quint64 recordNumber)
    {
        Q_UNUSED(parser);
        Q_UNUSED(recordNumber);
    }
    // The text points into the parser's buffers and is valid only during the call: copy it
    // (toString()) to keep it. Fields are indexed from 0 within their record.
    virtual void parserDidReadFieldAtIndex(ZVBRCSVParser *parser, QStringView field,
                                           qint64 fieldIndex)
    {
        Q_UNUSED(parser);
        Q_UNUSED(field);
        Q_UNUSED(fieldIndex);
    }
    // Same lifetime as a field's text.
    virtual void parserDidReadComment(ZVBRCSVParser *parser, QStringView comment)
    {
        Q_UNUSED(parser);
        Q_UNUSED(comment);
    }
    virtual void parserDidEndLine(ZVBRCSVParser *parser, quint64 recordNumber)
    {
        Q_UNUSED(parser);
        Q_UNUSED(recordNumber);
    }
    virtual void parserDidEndDocument(ZVBRCSVParser *parser) { Q_UNUSED(parser); }
    virtual void parserDidFailWithError(ZVBRCSVParser *parser, const ZVBRCSVError &error)
    {
        Q_UNUSED(parser);
        Q_UNUSED(error);
    }
};
