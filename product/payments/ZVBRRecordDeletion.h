#pragma once

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"

#include <QString>
#include <functional>

// Deletes a payment or retainer with what hangs on it: `removeDependants` deletes those, then
// the record's row goes. Another user may have hung more on the record since this copy was
// read (an allocation, a drawn payment), so a saved record is deleted as one action under its
// row's lock, with its lists read again as stored, and the user is told when it cannot be.
template<class Record>
void zvbrDeleteWithDependants(Record &record, const QString &recordName, const std::function<void()> &removeDependants)
{
    auto remove = [&](QString *failure) {
        removeDependants();
        const auto row = record.cMap();
        DLPObjectContext *context = record.objectContext();
        if (!row || !context)
            return true;
        context->deleteObject(row, true);
        return context->saveChanges(failure);
    };
    DLPObjectContext *context = record.objectContext();
    if (!context || !record.cMap() || !record.cMap()->hasPrimaryKey()) {
        remove(nullptr);
        return;
    }
    QString error;
    if (!context->performAsOneTransaction(
            [&](QString *failure) { return record.lockRow(failure) && remove(failure); }, &error))
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("The %1 could not be deleted: %2").arg(recordName, error)));
}
