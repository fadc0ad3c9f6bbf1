/*
 * Builds ZVBRError values whose domain is the receiver's Qt class name. Texts are localised
 * through the shared plugin, and the underlying error is copied into a shared pointer.
 */
#include "NSObject+ZVKFErrorHandling.h"

#include "ZVBRPlugin.h"

#include <QMetaObject>

namespace {

QString localized(const QString &text)
{
    // Without a shared plugin the text is returned unchanged.
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->localizeString(text) : text;
}

} // namespace

QString zvbrErrorDomain(const QObject &receiver)
{
    return QString::fromLatin1(receiver.metaObject()->className());
}

ZVBRError zvbrMakeErrorWithCode(const QObject &receiver, qint64 code,
                                const std::optional<QString> &localizableDescription,
                                const std::optional<QString> &localizableRecoverySuggestion,
                                const std::optional<ZVBRError> &underlyingError)
{
    ZVBRError error;
    error.domain = zvbrErrorDomain(receiver);
    error.code = code;
    // A field whose optional is empty is left at its default.
    if (localizableDescription)
        error.localizedDescription = localized(*localizableDescription);
    if (localizableRecoverySuggestion)
        error.localizedRecoverySuggestion = localized(*localizableRecoverySuggestion);
    if (underlyingError)
        error.underlyingError = std::make_shared<const ZVBRError>(*underlyingError);
    return error;
}
