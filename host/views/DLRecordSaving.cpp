#include "DLRecordSaving.h"

#include "DLPObjectContext.h"
#include "Interaction.h"
#include "Logging.h"

#include <QObject>

namespace DLRecordSaving {

bool saveChanges(DLPObjectContext *context)
{
    if (!context)
        return false;
    if (!context->hasChanges())
        return true;
    QString error;
    if (context->saveChanges(&error))
        return true;
    HLOG(QStringLiteral("saving failed: %1").arg(error));
    context->revertChanges();
    Interaction::current().alert(Interaction::AlertStyle::Warning,
                                 QObject::tr("Your changes could not be saved."), error, {QObject::tr("OK")});
    return false;
}

} // namespace DLRecordSaving
