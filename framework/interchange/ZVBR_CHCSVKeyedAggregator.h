#pragma once

#include "ZVBR_CHCSVAggregator.h"

// Collects a parse whose first record names the columns: every later record becomes a
// ZVBRCSVOrderedDictionary keyed by those names. A record with another number of fields than
// the first stops the parse with ZVBRCSVErrorCodeIncorrectNumberOfFields.
class ZVBR_CHCSVKeyedAggregator : public ZVBR_CHCSVAggregator
{
public:
    // The first record's fields: the keys.
    const std::optional<QStringList> &firstLine() const { return m_firstLine; }

    void parserDidEndLine(ZVBRCSVParser *parser, quint64 recordNumber) override;

private:
    std::optional<QStringList> m_firstLine;
};
