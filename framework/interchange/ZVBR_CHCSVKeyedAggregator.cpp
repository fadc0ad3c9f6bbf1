#include "ZVBR_CHCSVKeyedAggregator.h"

#include "ZVBRCSVOrderedDictionary.h"
#include "ZVBRCSVParser.h"

void ZVBR_CHCSVKeyedAggregator::parserDidEndLine(ZVBRCSVParser *parser, quint64 recordNumber)
{
    const QStringList line = m_currentLine.value_or(QStringList());
    m_currentLine.reset();
    if (parser->error())
        return; // the record the parse broke in: not whole, so neither keys nor a record
    if (!m_firstLine) {
        m_firstLine = line;
        return;
    }
    if (line.size() == m_firstLine->size()) {
        if (m_lines) {
            m_lines->append(QVariant::fromValue(
                ZVBRCSVOrderedDictionary(QVariantList(line.cbegin(), line.cend()), *m_firstLine)));
        }
        return;
    }
    const quint64 lineNumber = parser->currentLineNumber();
    failWith(parser, ZVBRCSVError(ZVBRCSVErrorCodeIncorrectNumberOfFields,
                                  QStringLiteral("Record %1 has %2 fields, but the first line has %3")
                                      .arg(recordNumber)
                                      .arg(line.size())
                                      .arg(m_firstLine->size()),
                                  recordNumber, std::min(line.size(), m_firstLine->size()),
                                  parser->currentByteOffset(), lineNumber));
}
