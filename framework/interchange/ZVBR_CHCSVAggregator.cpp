#include "ZVBR_CHCSVAggregator.h"

#include "ZVBRCSVParser.h"

void ZVBR_CHCSVAggregator::parserDidBeginDocument(ZVBRCSVParser *parser)
{
    Q_UNUSED(parser);
    m_lines = QVariantList();
}

void ZVBR_CHCSVAggregator::parserDidBeginLine(ZVBRCSVParser *parser, quint64 recordNumber)
{
    Q_UNUSED(parser);
    Q_UNUSED(recordNumber);
    m_currentLine = QStringList();
}

void ZVBR_CHCSVAggregator::parserDidReadFieldAtIndex(ZVBRCSVParser *parser, QStringView field,
                                                     qint64 fieldIndex)
{
    Q_UNUSED(parser);
    Q_UNUSED(fieldIndex);
    if (m_currentLine)
        m_currentLine->append(field.toString());
}

void ZVBR_CHCSVAggregator::parserDidEndLine(ZVBRCSVParser *parser, quint64 recordNumber)
{
    Q_UNUSED(recordNumber);
    // A record the parse broke in is not whole: it never joins the lines.
    if (m_lines && m_currentLine && !parser->error())
        m_lines->append(QVariant(*m_currentLine));
    m_currentLine.reset();
}

void ZVBR_CHCSVAggregator::parserDidFailWithError(ZVBRCSVParser *parser,
                                                  const ZVBRCSVError &error)
{
    Q_UNUSED(parser);
    m_error = error;
    if (m_lines)
        m_linesBeforeError = std::move(*m_lines);
    m_lines.reset();
}

void ZVBR_CHCSVAggregator::failWith(ZVBRCSVParser *parser, const ZVBRCSVError &error)
{
    parser->cancelParsing();
    m_error = error;
    if (m_lines)
        m_linesBeforeError = *m_lines;
}
