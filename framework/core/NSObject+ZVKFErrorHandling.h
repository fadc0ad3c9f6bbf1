#pragma once

#include "ZVBRError.h"

#include <QObject>

// The receiver's class name.
QString zvbrErrorDomain(const QObject &receiver);
// An error of the receiver's domain; the texts (when given) are localised through the
// shared plug-in's strings.
ZVBRError zvbrMakeErrorWithCode(const QObject &receiver, qint64 code,
                                const std::optional<QString> &localizableDescription,
                                const std::optional<QString> &localizableRecoverySuggestion = std::nullopt,
                                const std::optional<ZVBRError> &underlyingError = std::nullopt);
