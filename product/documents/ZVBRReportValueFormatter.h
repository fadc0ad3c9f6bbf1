/*
 * Adapts a ZVBRNumberFormatter to the MCValueFormatter interface. wrap() copies the formatter into
 * a shared wrapper held in a QVariant as the base pointer type, and stringForObjectValue passes
 * each value through to that copy.
 */
#pragma once

#include "MCValueFormatter.h"
#include "ZVBRNumberFormatter.h"

// A number formatter handed to report templates ("format:totalsCurrencyFormatter").
class ZVBRReportValueFormatter : public MCValueFormatter
{
public:
    explicit ZVBRReportValueFormatter(ZVBRNumberFormatter formatter)
        : m_formatter(std::move(formatter))
    {
    }
    static QVariant wrap(const ZVBRNumberFormatter &formatter)
    {
        return QVariant::fromValue(MCValueFormatterPtr(std::make_shared<ZVBRReportValueFormatter>(formatter)));
    }
    QString stringForObjectValue(const QVariant &value) const override
    {
        return m_formatter.stringForObjectValue(value);
    }
    const ZVBRNumberFormatter &formatter() const { return m_formatter; }

private:
    ZVBRNumberFormatter m_formatter;
};
