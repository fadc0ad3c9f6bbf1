#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

// Writes a value as text for a report: the plug-in hands its currency formatters to the
// report generator as arguments, and templates apply them with the filter
// "format:<argument name>".
class MCValueFormatter
{
public:
    virtual ~MCValueFormatter() = default;
    virtual QString stringForObjectValue(const QVariant &value) const = 0;
};

using MCValueFormatterPtr = std::shared_ptr<MCValueFormatter>;
Q_DECLARE_METATYPE(MCValueFormatterPtr)
