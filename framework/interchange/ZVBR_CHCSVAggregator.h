#pragma once

#include "ZVBRCSVError.h"
#include "ZVBRCSVParserDelegate.h"

#include <QStringList>
#include <QVariantList>
#include <optional>

// Collects a parse into memory: every record as a QStringList of its fields, in order.
// After a failure there are no lines, only the error, and the records read before the one
// where the parse broke (linesBeforeError), for a reader that can go on with them.
class ZVBR_CHCSVAggregator : public ZVBRCSVParserDelegate
{
public:
    // The finished records; none before the document begins and after a failure.
    const std::optional<QVariantList> &lines() const { return m_lines; }
    const std::optional<ZVBRCSVError> &error() const { return m_error; }
    // The fields of the record being read.
    const std::optional<QStringList> &currentLine() const { return m_currentLine; }
    // After a failure: the whole records before the one it broke (empty otherwise).
    const QVariantList &linesBeforeError() const { return m_linesBeforeError; }

    void parserDidBeginDocument(ZVBRCSVParser *parser) override;
    void parserDidBeginLine(ZVBRCSVParser *parser, quint64 recordNumber) override;
    void parserDidReadFieldAtIndex(ZVBRCSVParser *parser, QStringView field,
                                   qint64 fieldIndex) override;
    void parserDidEndLine(ZVBRCSVParser *parser, quint64 recordNumber) override;
    void parserDidFailWithError(ZVBRCSVParser *parser, const ZVBRCSVError &error) override;

protected:
    // Set for a failure found by the aggregator itself: the records so far are kept aside.
    void failWith(ZVBRCSVParser *parser, const ZVBRCSVError &error);

    std::optional<QVariantList> m_lines;
    QVariantList m_linesBeforeError;
    std::optional<ZVBRCSVError> m_error;
    std::optional<QStringList> m_currentLine;
};
