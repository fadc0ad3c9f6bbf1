#pragma once

#include <QString>
#include <memory>
#include <optional>

// An error as a value: the domain (the class that made it), a code, a localised
// description and recovery suggestion when given, and the error that caused it.
struct ZVBRError
{
    QString domain;
    qint64 code = 0;
    std::optional<QString> localizedDescription;
    std::optional<QString> localizedRecoverySuggestion;
    std::shared_ptr<const ZVBRError> underlyingError;

    // The description, or "<domain> error <code>" without one.
    QString description() const
    {
        if (localizedDescription)
            return *localizedDescription;
        return QStringLiteral("%1 error %2").arg(domain).arg(code);
    }
};
